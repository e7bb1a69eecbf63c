#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Supertonic/Supertonic3UnicodeProcessor.h"
#include "Sonqua/TTS/Supertonic/Supertonic3VoiceStyle.h"

namespace sonqua {

class Supertonic3ModelStore;

// One chunk of text to samples: the duration predictor's length (divided by the speed, at least 0.05 s),
// the text encoder's embedding, Gaussian noise denoised by the vector estimator totalSteps times (padded
// to its bucket and cropped back), then the vocoder, trimmed to the predicted length. Each model is
// fetched from the store just before its stage, so an unload between stages fails the next fetch with
// notInitialized. Keeps no state; calls may overlap.
class Supertonic3Synthesizer {
public:
    using ArrayPointer = std::shared_ptr<platform::MultiArray>;
    struct Result {
        std::vector<float> samples;
        // Seconds of predicted speech.
        float duration = 0;
    };

    Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store,
                           Supertonic3UnicodeProcessor processor);

    // Throws std::invalid_argument for a negative step count; Supertonic3Error unsupportedLanguage,
    // invalidTensorShape ("tensor" for a style whose values do not fill its dims, "vector_estimator" for a
    // denoised latent of another count), notInitialized, inferenceFailed for a failing model, a missing
    // output, or a scaled duration that is not finite or reaches 2^31 samples; the store's errors.
    Result infer(const std::string& text, const std::string& language, const Supertonic3VoiceStyle& style,
                 int totalSteps, float speed) const;

    // The stage's outputs; inferenceFailed for the stage when the model fails.
    static platform::DictionaryFeatureProvider predict(const std::string& stage, const platform::Model& model,
                                                       const std::map<std::string, ArrayPointer>& inputs);
    // A float32 array of the shape with the same values: the array itself when it already is one;
    // invalidTensorShape ("vector_estimator", "count=N") when the counts differ.
    static ArrayPointer reshape(const ArrayPointer& array, const std::vector<std::int64_t>& shape);

private:
    AppLogger logger_;
    std::shared_ptr<Supertonic3ModelStore> store_;
    Supertonic3UnicodeProcessor processor_;
};

} // namespace sonqua
