/*
 * Makes audio from token ids, a style and a speed with one prediction. Style lengths, id count,
 * speed and a pending stop are checked in that order before the inputs are built, so the first
 * fault met is the one reported. The waveform's presence, shape and length are then checked before
 * its samples are copied into the result. The model is borrowed for the call, and nothing is kept
 * afterwards.
 */
#include "Sonqua/TTS/Kokoro/KokoroSingleGraphSynthesizer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneArrays.h"
#include "Sonqua/TTS/Kokoro/KokoroAneConstants.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"

namespace sonqua {

namespace {

// Serves error text: the shape {1, 2, 300} reads "[1, 2, 300]" and an empty one "[]".
std::string shapeText(const std::vector<std::size_t>& shape) {
    return fmt::format("[{}]", fmt::join(shape, ", "));
}

} // namespace

KokoroAneSynthesisResult KokoroSingleGraphSynthesizer::synthesize(std::span<const std::int32_t> inputIds,
                                                                  std::span<const float> styleS,
                                                                  std::span<const float> styleTimbre,
                                                                  float speed, const platform::Model& model,
                                                                  std::stop_token stop) {
    KokoroAneVoicePack::checkSlice(styleS, styleTimbre);
    const std::size_t tokens = inputIds.size();
    if (tokens > static_cast<std::size_t>(KokoroAneConstants::maxInputTokens)) {
        // The limit counts ids but the error counts phonemes, so the two boundary ids come off:
        // 513 ids are reported as 511.
        throw KokoroAneError::phonemeSequenceTooLong(static_cast<std::int64_t>(tokens) - 2);
    }
    // Written so that a NaN fails too.
    if (!(speed >= slowestSpeed)) {
        throw KokoroAneError::inputProcessingFailed(
            fmt::format("speed {} is slower than the slowest the model runs, {}", speed, slowestSpeed));
    }
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }

    namespace A = KokoroAneArrays;
    // The graph's style row is the voice's: the timbre, then the prosody style.
    std::vector<float> row(styleTimbre.begin(), styleTimbre.end());
    // The order is the reverse of the parameters'. Swapping the halves would still give 256
    // values, so no length check would notice.
    row.insert(row.end(), styleS.begin(), styleS.end());
    const float speedValue[] = {speed};
    // No attention mask is sent, and the style and speed stay in float32, unlike the
    // half-precision speed of the staged chain.
    const std::map<std::string, std::shared_ptr<platform::MultiArray>> inputs{
        {std::string(KokoroOnnxExport::idsInput), A::int32Array({1, tokens}, inputIds)},
        {std::string(KokoroOnnxExport::styleInput), A::float32Array({1, row.size()}, row)},
        {std::string(KokoroOnnxExport::speedInput), A::float32Array({1}, speedValue)},
    };
    const std::string stage(stageName);
    platform::DictionaryFeatureProvider outputs;
    try {
        outputs = model.prediction(platform::DictionaryFeatureProvider(inputs));
    } catch (const platform::CancellationError&) {
        // Cancellation keeps its own type; other exceptions are wrapped with the stage name.
        throw;
    } catch (...) {
        throw KokoroAneError::predictionFailed(stage, std::current_exception());
    }
    const std::string waveformName(KokoroOnnxExport::waveformOutput);
    const std::optional<platform::FeatureValue> value = outputs.featureValue(waveformName);
    if (!value || !value->multiArrayValue()) {
        throw KokoroAneError::unexpectedOutputShape(stage, "MLMultiArray for '" + waveformName + "'", "nil");
    }
    const platform::MultiArray& waveform = *value->multiArrayValue();
    // The rank is tested first because shape()[0] must exist before it is read, and the frame
    // count below relies on shape()[1].
    if (waveform.shape().size() != 2 || waveform.shape()[0] != 1) {
        throw KokoroAneError::unexpectedOutputShape(stage, "[1, samples]", shapeText(waveform.shape()));
    }

    // The graph tells its frames only by its samples; a frame begun counts.
    const std::size_t frames =
        (waveform.shape()[1] + KokoroOnnxExport::samplesPerFrame - 1) / KokoroOnnxExport::samplesPerFrame;
    // At 600 samples a frame, 1,200 samples make 2 frames and 1,201 make 3; an empty waveform
    // makes 0 and passes. The cap of 2000 frames so admits up to 1,200,000 samples.
    if (frames > static_cast<std::size_t>(KokoroAneConstants::maxAcousticFrames)) {
        throw KokoroAneError::acousticFramesExceedCap(static_cast<std::int64_t>(frames),
                                                      KokoroAneConstants::maxAcousticFrames);
    }

    KokoroAneSynthesisResult result;
    result.samples = A::readFloats(waveform);
    result.sampleRate = KokoroAneConstants::sampleRate;
    // Both casts to int fit, since the ids and the frames were held to their limits above.
    result.encoderTokens = static_cast<int>(tokens);
    result.acousticFrames = static_cast<int>(frames);
    result.inputIds.assign(inputIds.begin(), inputIds.end());
    return result;
}

} // namespace sonqua
