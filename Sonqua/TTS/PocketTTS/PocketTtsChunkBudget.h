#pragma once

#include <optional>

namespace sonqua {

// The frame budget and end-of-speech rule of one chunk, shared by every PocketTTS generation loop: at
// most the free cache positions or the text's frame estimate, whichever is smaller; the first step with
// a logit above the threshold is the end of speech, and the loop stops, without decoding, at the first
// step at least that step + the chunk's frames after it + 2.
class PocketTtsChunkBudget {
public:
    // `position` is where conditioning left the cache; `estimate` the chunk text's frame estimate.
    PocketTtsChunkBudget(int position, int estimate, int framesAfterEos);

    int maxSteps() const { return maxSteps_; }
    int position() const { return position_; }
    std::optional<int> eosStep() const { return eosStep_; }

    // Records the step's logit; true when it is the first end of speech (a NaN logit never is).
    bool recordLogit(int step, float eosLogit);
    // Whether the loop ends at this step without decoding it.
    bool endsAt(int step) const;
    // Throws PocketTTSError processingFailed when the cache, not the estimate, bounded the chunk and the
    // end of speech with its tail did not fit; for a loop that was not cancelled.
    void checkCapacity() const;

private:
    int position_;
    int available_;
    int maxSteps_;
    int tail_;
    std::optional<int> eosStep_;
};

} // namespace sonqua
