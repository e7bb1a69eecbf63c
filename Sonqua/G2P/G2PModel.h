#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// English words no lexicon knows to phoneme tokens, with a BART-style encoder and decoder decoded
// greedily, at most 64 tokens. The vocabulary and both models are read from the Kokoro folder of the
// speech-synthesis cache ("Models/kokoro": g2p_vocab.json, G2PEncoder.mlmodelc, G2PDecoder.mlmodelc)
// and run on the CPU. One lock serializes loading and phonemizing; nothing unloads.
class G2PModel {
public:
    G2PModel();
    // The process-wide instance.
    static G2PModel& shared();

    // Loads the vocabulary and both models unless all are loaded. Throws G2PModelError vocabLoadFailed
    // (file missing, not JSON, of another shape, an id outside 32 bits) or modelLoadFailed (a bundle
    // missing); the cache folder's and the model runtime's errors pass through. The vocabulary stays
    // loaded when a model then fails, and the next call loads everything again.
    void ensureModelsAvailable();

    // The word's tokens; nothing when decoding yields none. Loads first: a loading failure is thrown, or,
    // with CI set in the environment, logged as a warning and answered with nothing. Throws G2PModelError
    // encoderPredictionFailed or decoderPredictionFailed when a model fails or answers out of shape.
    std::optional<std::vector<std::string>> phonemize(std::string_view word);

private:
    bool isLoaded() const;
    void loadLocked();
    std::vector<std::int32_t> decodeLocked(const std::vector<std::int32_t>& inputIds);

    std::mutex mutex_;
    AppLogger logger_;
    std::optional<std::unordered_map<std::string, std::int32_t>> graphemeToId_;
    std::optional<std::unordered_map<std::int64_t, std::string>> idToPhoneme_;
    std::int32_t bosTokenId_ = 1;
    std::int32_t eosTokenId_ = 2;
    std::int32_t unkTokenId_ = 3;
    std::shared_ptr<platform::Model> encoder_;
    std::shared_ptr<platform::Model> decoder_;
};

} // namespace sonqua
