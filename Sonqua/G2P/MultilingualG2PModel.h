#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/G2P/MultilingualG2PLanguage.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// One word of any of nine languages to phoneme characters, with a byte-level (ByT5-style) encoder and
// decoder prompted with the language's tag and decoded greedily, at most 128 ids. Both models are read
// from the Kokoro folder of the speech-synthesis cache ("Models/kokoro": MultilingualG2PEncoder.mlmodelc,
// MultilingualG2PDecoder.mlmodelc) and run on the CPU. One lock serializes loading and phonemizing.
class MultilingualG2PModel {
public:
    MultilingualG2PModel();
    // The process-wide instance.
    static MultilingualG2PModel& shared();

    // Loads both models unless both are loaded. Throws MultilingualG2PError modelLoadFailed for a missing
    // bundle; the cache folder's and the model runtime's errors pass through.
    void ensureModelsAvailable();

    // The decoded characters (grapheme clusters), blanks left out; nothing when the output is empty or not
    // UTF-8. Loads first: a loading failure is thrown, or, with CI set, logged as a warning and answered
    // with nothing. Throws MultilingualG2PError encoderPredictionFailed or decoderPredictionFailed.
    std::optional<std::vector<std::string>> phonemize(std::string_view word,
                                                      MultilingualG2PLanguage language);

private:
    void loadLocked();

    std::mutex mutex_;
    AppLogger logger_;
    std::shared_ptr<platform::Model> encoder_;
    std::shared_ptr<platform::Model> decoder_;
};

} // namespace sonqua
