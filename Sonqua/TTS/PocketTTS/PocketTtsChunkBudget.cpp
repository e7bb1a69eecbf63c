/*
 * Decides when a chunk's generation stops and whether it stopped too early. Steps are capped by
 * the free cache positions and the estimate, while the first end-of-speech logit above the
 * threshold starts a fixed tail of further frames.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsChunkBudget.h"

#include <algorithm>
#include <string>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"

namespace sonqua {

// maxSteps_ reads available_, so available_ must stay declared before it in the class.
PocketTtsChunkBudget::PocketTtsChunkBudget(int position, int estimate, int framesAfterEos)
    : position_(position), available_(std::max(PocketTtsConstants::kvCacheMaxLen - position, 0)),
      maxSteps_(std::min(available_, estimate)),
      tail_(framesAfterEos + PocketTtsConstants::extraFramesAfterDetection) {}

bool PocketTtsChunkBudget::recordLogit(int step, float eosLogit) {
    // Only the first crossing counts; later ones must not push the end back.
    if (eosStep_ || !(eosLogit > PocketTtsConstants::eosThreshold)) {
        return false;
    }
    eosStep_ = step;
    return true;
}

bool PocketTtsChunkBudget::endsAt(int step) const {
    // With the end detected at step 10 and a tail of 3, this turns true at step 13.
    return eosStep_ && step >= *eosStep_ + tail_;
}

void PocketTtsChunkBudget::checkCapacity() const {
    // A tie of the free positions and the estimate counts as bounded by the cache.
    const bool boundedByCache = maxSteps_ == available_;
    // With 50 free positions and a tail of 5, an end detected at step 45 just fits, while 46 needs
    // 51 and throws.
    if (boundedByCache && (!eosStep_ || available_ < *eosStep_ + tail_)) {
        throw PocketTTSError::processingFailedError(
            "PocketTTS generation exhausted the KV cache before completing the text: conditioning ended at "
            "position " +
            std::to_string(position_) + ", capacity " + std::to_string(PocketTtsConstants::kvCacheMaxLen));
    }
}

} // namespace sonqua
