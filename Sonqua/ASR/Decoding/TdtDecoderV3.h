#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <unordered_set>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Decoding/ASRConfig.h"
#include "Sonqua/ASR/Decoding/TdtDecodingOptions.h"
#include "Sonqua/ASR/Decoding/TdtHypothesis.h"
#include "Sonqua/ASR/Decoding/TdtModelInference.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Greedy token-and-duration decoding of one encoder output: the prediction network turns the
// last token into a projection, the joint network combines it with one encoder frame into a
// token, a probability and a duration class, and the duration says how many frames to move
// on. The caller's decoder state carries the network state from one call to the next.
class TdtDecoderV3 {
public:
    // A token choice and its confidence.
    struct Label {
        int tokenId;
        float score;

        friend bool operator==(const Label&, const Label&) = default;
    };

    explicit TdtDecoderV3(ASRConfig config, TdtModelInference modelInference = TdtModelInference());

    const ASRConfig& config() const { return config_; }

    // Decodes `encoderOutput` ([1, H, T] or [1, T, H] float32, H the configuration's
    // encoderHiddenSize) over min(actualAudioFrames, encoderSequenceLength) frames and updates
    // `decoderState` in place. `punctuationTokenIds` null means the default punctuation ids. A joint
    // model that fuses both networks decodes alone (TdtDecodingSteps); `decoderModel` then goes unused.
    // Throws ASRError.processingFailed for malformed outputs, the models' errors unchanged, and
    // platform::CancellationError when `stopToken` asks to stop; the state may then be partly advanced.
    TdtHypothesis decodeWithTimings(const std::shared_ptr<platform::MultiArray>& encoderOutput,
                                    std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                                    const platform::Model& decoderModel, const platform::Model& jointModel,
                                    TdtDecoderState& decoderState, const TdtDecodingOptions& options,
                                    const Vocabulary* vocabulary,
                                    const std::unordered_set<int>* punctuationTokenIds,
                                    std::stop_token stopToken = {}) const;

    // Ids of English pieces that the French model must not emit.
    static const std::unordered_set<int>& englishBlocklistIds();
    // Replaces a blocklisted label by the best non-blocklisted Latin candidate of the top-K,
    // scored by its softmax share over all top-K logits.
    static Label applyEnglishBlocklist(Label label, const std::optional<std::vector<int>>& topKIds,
                                       const std::optional<std::vector<float>>& topKLogits,
                                       const Vocabulary* vocabulary, int blankId);

private:
    // Replaces a label whose piece is not in the language's script by the best top-K
    // candidate that is.
    static Label tokenLanguageFilter(Label label, const std::optional<std::vector<int>>& topKIds,
                                     const std::optional<std::vector<float>>& topKLogits,
                                     std::optional<Language> language, const Vocabulary* vocabulary,
                                     int blankId);

    // Writes nothing: decoding logs no lines.
    AppLogger logger_;
    ASRConfig config_;
    TdtModelInference modelInference_;
};

} // namespace sonqua
