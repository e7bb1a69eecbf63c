/*
 * Turns token ids and a prompt recording into speech by running the text encoder, the flow decoder
 * and a vocoder in sequence. plan() first validates the input and fixes the sizes that the later
 * buffers are built from. The encoder's embeddings are spread over the frames and, with the
 * prompt's mel features, condition each decoder pass, which moves the noise state x one step
 * further. The frames after the prompt then go to the vocoder, whose samples are trimmed and
 * brought back to the prompt's loudness. Models are fetched from the shared store, which must have
 * been loaded beforehand.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Shared/Numerics/AnchoredEulerStep.h"
#include "Sonqua/Shared/Numerics/StyleTTS2NoiseSource.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsConstants.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsMelExtractor.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsOutputRows.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsSolver.h"

namespace sonqua {

namespace {

using C = LuxTtsConstants;
using ArrayPointer = std::shared_ptr<platform::MultiArray>;
using Inputs = std::map<std::string, ArrayPointer>;

constexpr std::size_t featDim = C::featDim;
constexpr std::size_t maxPromptSamples = static_cast<std::size_t>(C::maxPromptSeconds * C::melSampleRate);

// A zero-filled float32 or int32 input of a fixed model shape.
ArrayPointer makeArray(std::vector<std::size_t> shape, platform::MultiArrayDataType dataType) {
    // Allocation failures are reported under a stage name of their own, so callers see a
    // LuxTtsError here as they do for a failing model.
    try {
        return platform::MultiArray::make(std::move(shape), dataType);
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed("allocation", error.what());
    }
}

// One stage's prediction; the named output as a multi-array, or `missing` as the stage's failure.
ArrayPointer predict(const std::string& stage, const platform::Model& model, const Inputs& inputs,
                     const std::string& output, const std::string& missing) {
    platform::DictionaryFeatureProvider result;
    try {
        result = model.prediction(platform::DictionaryFeatureProvider(inputs));
    } catch (const std::exception& error) {
        throw LuxTtsError::inferenceFailed(stage, error.what());
    }
    const std::optional<platform::FeatureValue> value = result.featureValue(output);
    // An absent output and one that holds no multi-array are reported alike, with the caller's
    // text.
    if (!value || !value->multiArrayValue()) {
        throw LuxTtsError::inferenceFailed(stage, missing);
    }
    return value->multiArrayValue();
}

// The checked sizes of one call, all known before any stage runs.
struct Plan {
    // Cut to the maximum length and, for a quiet recording, already boosted.
    std::vector<float> prompt;
    // Measured before the boost, because synthesize() needs the original level to undo it.
    float rms = 0;
    // One row per frame, in units not yet multiplied by featScale.
    std::vector<std::vector<float>> promptMel;
    // Prompt and text ids together, without the pad slot.
    std::int64_t tokenCount = 0;
    std::int64_t featuresLength = 0;
    std::int64_t generated = 0;
    // Zero means that no vocoder length has been chosen yet.
    int bucket = 0;
};

// The order of the checks matters: the prompt id count is a divisor in the length estimate, the
// sample count is a divisor in the mean square, and the bucket can be chosen only once the
// generated frames are known.
Plan plan(std::span<const std::int64_t> promptIds, std::span<const std::int64_t> textIds,
          std::span<const float> audio, float speed) {
    if (promptIds.empty()) {
        throw LuxTtsError::tokenizerFailed("prompt produced no tokens");
    }
    if (textIds.empty()) {
        throw LuxTtsError::tokenizerFailed("text produced no tokens");
    }
    if (audio.empty()) {
        throw LuxTtsError::invalidPromptAudio("no samples");
    }
    // Written as a negation so that NaN is rejected along with zero and negative speeds.
    if (!(speed > 0)) {
        throw LuxTtsError::invalidPromptAudio("speed must be > 0 (got " + platform::decimalText(speed) + ")");
    }
    Plan result;
    // A recording that is too long is cut rather than refused, and both loudness and mel features
    // come from the kept part alone.
    result.prompt.assign(
        audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(std::min(audio.size(), maxPromptSamples)));
    // Summing in double keeps small squares from being lost against a large running total.
    double sumOfSquares = 0;
    for (float sample : result.prompt) {
        sumOfSquares += static_cast<double>(sample) * sample;
    }
    const auto meanSquare = static_cast<float>(sumOfSquares / static_cast<double>(result.prompt.size()));
    // This value is the divisor behind the boost, so zero must stop here; the negated test catches
    // NaN samples as well.
    if (!(meanSquare > 0)) {
        throw LuxTtsError::invalidPromptAudio("prompt audio is silent");
    }
    result.rms = std::sqrt(meanSquare);
    // Quiet prompts are raised to the target and louder ones stay untouched. At half the target
    // level the boost is 2, and synthesize() later scales its output by 0.5.
    if (result.rms < C::targetRms) {
        const float boost = C::targetRms / result.rms;
        for (float& sample : result.prompt) {
            sample *= boost;
        }
    }
    // Has to follow the boost, since the decoder is conditioned on the features of the louder
    // signal.
    result.promptMel = LuxTtsMelExtractor().extract(result.prompt);
    const auto promptFrames = static_cast<std::int64_t>(result.promptMel.size());
    if (promptFrames == 0) {
        throw LuxTtsError::invalidPromptAudio("prompt too short for one mel frame");
    }
    result.tokenCount = static_cast<std::int64_t>(promptIds.size() + textIds.size());
    // One position stays free for the pad slot, whose embedding is read at index tokenCount. With
    // 256 positions, 255 ids still pass and the pad slot is row 255.
    if (result.tokenCount > C::maxTokens - 1) {
        throw LuxTtsError::inputTooLong("prompt + text tokens " + std::to_string(result.tokenCount) +
                                        " + pad slot > " + std::to_string(C::maxTokens));
    }
    result.featuresLength =
        LuxTtsSolver::featuresLength(promptFrames, static_cast<std::int64_t>(promptIds.size()),
                                     static_cast<std::int64_t>(textIds.size()), static_cast<double>(speed));
    // A length that saturated in featuresLength() is caught here too, so the subtraction below
    // works on small numbers.
    if (result.featuresLength > C::maxFrames) {
        throw LuxTtsError::inputTooLong("features length " + std::to_string(result.featuresLength) + " > " +
                                        std::to_string(C::maxFrames) +
                                        " frames (shorter text or shorter prompt required)");
    }
    result.generated = result.featuresLength - promptFrames;
    // The audio is cut to generated - 1 hops, so a single frame would yield no samples at all.
    if (result.generated < 2) {
        throw LuxTtsError::tokenizerFailed("estimated only " + std::to_string(result.generated) +
                                           " generated frames \u2014 text too short");
    }
    // Takes the first length that fits, which is the shortest only while vocoderBuckets is in
    // ascending order. With 282 and 555, 282 frames take 282 and 283 frames take 555.
    for (int bucket : C::vocoderBuckets) {
        if (bucket >= result.generated) {
            result.bucket = bucket;
            break;
        }
    }
    if (result.bucket == 0) {
        throw LuxTtsError::inputTooLong("generated frames " + std::to_string(result.generated) +
                                        " exceed the largest vocoder bucket (" +
                                        std::to_string(C::vocoderBuckets.back()) + ")");
    }
    // Makes the narrowing to int32 in synthesize() lossless; a larger id would otherwise turn
    // silently into a different token.
    for (std::span<const std::int64_t> ids : {promptIds, textIds}) {
        for (std::int64_t id : ids) {
            if (id < std::numeric_limits<std::int32_t>::min() ||
                id > std::numeric_limits<std::int32_t>::max()) {
                throw LuxTtsError::tokenizerFailed("token id " + std::to_string(id) +
                                                   " does not fit the model input");
            }
        }
    }
    return result;
}

} // namespace

// Models are not requested here, so a synthesizer may be built before the store has loaded them.
LuxTtsSynthesizer::LuxTtsSynthesizer(std::shared_ptr<LuxTtsModelStore> store)
    : logger_("LuxTtsSynthesizer"), store_(std::move(store)) {}

LuxTtsSynthesisResult LuxTtsSynthesizer::synthesize(std::span<const std::int64_t> promptTokenIds,
                                                    std::span<const std::int64_t> textTokenIds,
                                                    std::span<const float> promptAudio24k, float speed,
                                                    std::uint64_t seed) const {
    const Plan checked = plan(promptTokenIds, textTokenIds, promptAudio24k, speed);
    // plan() has established that these values are positive, so the casts to unsigned cannot wrap.
    const auto promptFrames = static_cast<std::size_t>(checked.promptMel.size());
    const auto tokenCount = static_cast<std::size_t>(checked.tokenCount);
    const auto frames = static_cast<std::size_t>(checked.featuresLength);
    const auto generated = static_cast<std::size_t>(checked.generated);
    const auto bucket = static_cast<std::size_t>(checked.bucket);
    using Type = platform::MultiArrayDataType;

    // Text encoder: the ids at the front of the fixed token positions, the rest masked.
    const ArrayPointer tokens = makeArray({1, C::maxTokens}, Type::int32);
    const ArrayPointer tokenMask = makeArray({1, C::maxTokens}, Type::float32);
    {
        std::int32_t* ids = tokens->data<std::int32_t>();
        std::size_t position = 0;
        // Prompt ids come first, matching the frame order: the leading frames belong to the prompt
        // and the text's frames follow.
        for (std::span<const std::int64_t> part : {promptTokenIds, textTokenIds}) {
            for (std::int64_t id : part) {
                ids[position++] = static_cast<std::int32_t>(id);
            }
        }
        // In the mask 1 marks padding and 0 a real token. The pad slot at index tokenCount is
        // masked as well, although its embedding is still read below.
        std::fill(tokenMask->data<float>() + tokenCount, tokenMask->data<float>() + C::maxTokens, 1.0f);
    }
    const ArrayPointer embeds =
        predict("TextEncoder", *store_->textEncoder(), {{"tokens", tokens}, {"padding_mask", tokenMask}},
                "token_embeds", "no token_embeds");
    // Rows 0 … N: the N tokens and the pad slot.
    std::vector<float> embeddings((tokenCount + 1) * featDim);
    // The extra row is needed because tokensIndex() points leftover frames at index tokenCount.
    copyLuxTtsOutputRows(*embeds, embeddings.data(), tokenCount + 1, featDim, "TextEncoder");

    // Decoder conditions, fixed for the four passes.
    const std::vector<std::size_t> framesShape{1, static_cast<std::size_t>(C::maxFrames), featDim};
    const ArrayPointer time = makeArray({1}, Type::float32);
    const ArrayPointer state = makeArray(framesShape, Type::float32);
    const ArrayPointer textCondition = makeArray(framesShape, Type::float32);
    const ArrayPointer speechCondition = makeArray(framesShape, Type::float32);
    const ArrayPointer guidance = makeArray({1}, Type::float32);
    const ArrayPointer frameMask = makeArray({1, static_cast<std::size_t>(C::maxFrames)}, Type::float32);
    const std::vector<std::int64_t> tokenOfFrame =
        LuxTtsSolver::tokensIndex(checked.tokenCount, checked.featuresLength);
    float* text = textCondition->data<float>();
    // Each frame receives a copy of its token's embedding; rows from `frames` onwards stay zero
    // and are masked out further down.
    for (std::size_t f = 0; f < frames; ++f) {
        std::copy_n(embeddings.data() + static_cast<std::size_t>(tokenOfFrame[f]) * featDim, featDim,
                    text + f * featDim);
    }
    float* speech = speechCondition->data<float>();
    // Only the prompt's frames carry speech features. The rows of the generated frames stay zero,
    // and the decoder fills in their content through x.
    for (std::size_t f = 0; f < promptFrames; ++f) {
        for (std::size_t c = 0; c < featDim; ++c) {
            speech[f * featDim + c] = checked.promptMel[f][c] * C::featScale;
        }
    }
    guidance->data<float>()[0] = C::guidanceScale;
    std::fill(frameMask->data<float>() + frames, frameMask->data<float>() + C::maxFrames, 1.0f);

    // Noise is drawn just for the frames in use, prompt included, so the state rows beyond them
    // remain zero. The seed determines the starting point of the solver.
    std::vector<float> x = StyleTTS2NoiseSource(seed).nextGaussianArray(frames * featDim);
    const std::vector<double> times = LuxTtsSolver::timeSteps(C::numSteps, C::tShift);
    // Holding the pointer keeps the same decoder alive for every pass, even if the store is
    // unloaded meanwhile.
    const LuxTtsModelStore::ModelPointer decoderModel = store_->fmDecoder();
    std::vector<float> velocity(frames * featDim);
    // The map shares the arrays instead of copying them, so writing to `time` and `state` inside
    // the loop is enough to update the next pass's inputs.
    const Inputs decoderInputs{{"t", time},
                               {"x", state},
                               {"text_condition", textCondition},
                               {"speech_condition", speechCondition},
                               {"guidance_scale", guidance},
                               {"padding_mask", frameMask}};
    for (int step = 0; step < C::numSteps; ++step) {
        const std::string stage = "FmDecoder step " + std::to_string(step);
        const auto tCur = static_cast<float>(times[static_cast<std::size_t>(step)]);
        // The schedule has numSteps + 1 entries, so step + 1 is still a valid index in the last
        // pass.
        const auto tNext = static_cast<float>(times[static_cast<std::size_t>(step) + 1]);
        time->data<float>()[0] = tCur;
        // The update below changes x and not the model's input array, so the state must be copied
        // in again before each prediction.
        std::copy(x.begin(), x.end(), state->data<float>());
        const ArrayPointer v = predict(stage, *decoderModel, decoderInputs, "v", "no v output");
        copyLuxTtsOutputRows(*v, velocity.data(), frames, featDim, stage);
        // The flag for the last step makes the update land on the clean estimate, which is what
        // the vocoder needs.
        anchoredEulerStepInPlace(x, velocity, tCur, tNext, step == C::numSteps - 1);
    }

    // Vocoder input: the generated frames only, channel-major, back on the log-mel scale; silence after.
    const ArrayPointer mel = makeArray({1, featDim, bucket}, Type::float32);
    float* melValues = mel->data<float>();
    const float silence = std::log(C::logMelFloor);
    for (std::size_t c = 0; c < featDim; ++c) {
        for (std::size_t j = 0; j < bucket; ++j) {
            // Swaps the axes from frame-major x to channel-major mel, skips the prompt's frames
            // and undoes featScale. In a bucket of 282, channel 1 of the first generated frame
            // goes to index 282 and comes from x[promptFrames * featDim + 1].
            melValues[c * bucket + j] =
                j < generated ? x[(promptFrames + j) * featDim + c] / C::featScale : silence;
        }
    }
    const std::string vocoderStage = "Vocoder" + std::to_string(bucket);
    // The store loads a vocoder on first request, so its loading errors can surface here, after
    // the decoder has finished.
    const LuxTtsModelStore::ModelPointer vocoderModel = store_->vocoder(checked.bucket);
    const ArrayPointer audio =
        predict(vocoderStage, *vocoderModel, {{"mel", mel}}, "audio", "no audio output");
    const std::size_t length = audio->shape().empty() ? audio->count() : audio->shape().back();
    // Drops the audio of the silent padding: 100 generated frames in a bucket of 282 keep at most
    // 99 hops. The minimum guards against reading past a shorter output.
    const std::size_t sampleCount = std::min(length, (generated - 1) * C::hop48k);
    LuxTtsSynthesisResult result;
    result.samples.resize(sampleCount);
    // Reads the audio as a single row, so an output of rank below 2 is refused with
    // inferenceFailed.
    copyLuxTtsOutputRows(*audio, result.samples.data(), 1, sampleCount, vocoderStage);

    // Back to the prompt's own loudness when it was boosted.
    const float restore = checked.rms < C::targetRms ? checked.rms / C::targetRms : 1.0f;
    for (float& sample : result.samples) {
        // Clamping comes before scaling so that the limit applies at the boosted level: with a
        // restore factor of 0.5, a sample of 1.3 becomes 1 and then 0.5.
        sample = std::clamp(sample, -1.0f, 1.0f) * restore;
    }
    logger_.info("LuxTTS synth: prompt " + std::to_string(promptFrames) + " frames, generated " +
                 std::to_string(generated) + " frames (bucket " + std::to_string(bucket) + "), " +
                 std::to_string(sampleCount) + " samples @48kHz");
    result.sampleRate = C::outputSampleRate;
    result.promptFrames = static_cast<std::int64_t>(promptFrames);
    result.generatedFrames = checked.generated;
    result.featuresLength = checked.featuresLength;
    return result;
}

} // namespace sonqua
