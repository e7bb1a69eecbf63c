/*
 * Turns one chunk of text into audio samples by running four models in turn. infer() encodes the
 * text once and hands the same id, mask and style tensors to the stages that need them. predict()
 * wraps each model call so that a failure carries the name of its stage, and output() takes the
 * wanted array from the result. The duration stage has to come first, because its lengths, once
 * scaled by the speed, size the noise and later the cut of the samples. The latent is the one
 * tensor replaced along the way, once per denoising step.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

#include "Sonqua/TTS/Supertonic/Supertonic3Constants.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3LatentSampler.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"
#include "Sonqua/TTS/Supertonic/Supertonic3MultiArray.h"

namespace sonqua {

namespace {

using ArrayPointer = Supertonic3Synthesizer::ArrayPointer;
using Shape = std::vector<std::int64_t>;

// 2^31 samples: past this a chunk's length has no int32 sample count.
constexpr float maxChunkSamples = 2147483648.0f;

// Whatever makeFloat32 throws is rethrown as invalidTensorShape with the wanted shape and the
// number of values given, so a caller of infer() meets one kind of error for values that do not
// fit.
ArrayPointer floatTensor(const std::vector<float>& values, const Shape& shape) {
    try {
        return Supertonic3MultiArray::makeFloat32(values, shape);
    } catch (const std::exception& error) {
        throw Supertonic3Error::invalidTensorShapeError("tensor", Supertonic3Error::listText(shape),
                                                        "len=" + std::to_string(values.size()) + " (" +
                                                            Supertonic3Error::textualForm(error) + ")");
    }
}

ArrayPointer intTensor(const std::vector<std::int32_t>& values, const Shape& shape) {
    try {
        return Supertonic3MultiArray::makeInt32(values, shape);
    } catch (const std::exception& error) {
        throw Supertonic3Error::invalidTensorShapeError("tensor", Supertonic3Error::listText(shape),
                                                        "len=" + std::to_string(values.size()) + " (" +
                                                            Supertonic3Error::textualForm(error) + ")");
    }
}

// The style's dims with the batch entry set to 1.
Shape styleShape(const std::vector<std::int64_t>& dims) {
    // Dims {3, 50, 256} become {1, 50, 256}, and empty dims give {1}. The values are passed on
    // unchanged beside this shape, so they must fill exactly one batch entry.
    Shape shape{1};
    if (!dims.empty()) {
        shape.insert(shape.end(), dims.begin() + 1, dims.end());
    }
    return shape;
}

ArrayPointer output(const std::string& stage, const platform::DictionaryFeatureProvider& outputs,
                    const std::string& name) {
    const std::optional<platform::FeatureValue> value = outputs.featureValue(name);
    // A missing feature and a feature that holds no array are treated alike, so the pointer
    // returned is never null.
    if (!value || !value->multiArrayValue()) {
        throw Supertonic3Error::inferenceFailedError(stage, "missing '" + name + "' output");
    }
    return value->multiArrayValue();
}

// The table holds 64-bit ids but the tensor is int32. Clamping keeps a large id from wrapping to
// an unrelated one: 2^31 becomes 2147483647, while the -1 of an unknown scalar passes unchanged.
std::int32_t clampedId(std::int64_t id) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(id, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The first `length` values of each of `rows` rows of `from` values each, as rows of `to` values (zeros
// after them when wider).
std::vector<float> resizedRows(const std::vector<float>& values, std::int64_t rows, std::int64_t from,
                               std::int64_t to) {
    // With 2 rows, from 3 to 5, row 1 is read at index 3 and written at index 5, and indexes 3, 4,
    // 8 and 9 stay zero. Resizing the flat vector instead would move values into the wrong row.
    // `values` must hold at least rows * from entries.
    std::vector<float> resized(static_cast<std::size_t>(rows * to), 0.0f);
    const std::int64_t kept = std::min(from, to);
    for (std::int64_t row = 0; row < rows; ++row) {
        std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(row * from), kept,
                    resized.begin() + static_cast<std::ptrdiff_t>(row * to));
    }
    return resized;
}

} // namespace

Supertonic3Synthesizer::Supertonic3Synthesizer(std::shared_ptr<Supertonic3ModelStore> store,
                                               Supertonic3UnicodeProcessor processor)
    : logger_("Supertonic3Synthesizer"), store_(std::move(store)), processor_(std::move(processor)) {}

platform::DictionaryFeatureProvider
Supertonic3Synthesizer::predict(const std::string& stage, const platform::Model& model,
                                const std::map<std::string, ArrayPointer>& inputs) {
    // The optional lets the provider be built in one try block and used in the next, so the error
    // text tells bad inputs ("feature provider: ...") from a model that failed to run.
    std::optional<platform::DictionaryFeatureProvider> provider;
    try {
        provider.emplace(inputs);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailedError(stage, "feature provider: " +
                                                                Supertonic3Error::textualForm(error));
    }
    try {
        return model.prediction(*provider);
    } catch (const std::exception& error) {
        throw Supertonic3Error::inferenceFailedError(stage, Supertonic3Error::textualForm(error));
    }
}

ArrayPointer Supertonic3Synthesizer::reshape(const ArrayPointer& array, const Shape& shape) {
    // A negative dimension counts as 0; cast directly to unsigned it would become a huge factor.
    // An empty shape keeps the count at 1.
    std::uint64_t count = 1;
    for (std::int64_t dimension : shape) {
        count *= static_cast<std::uint64_t>(std::max<std::int64_t>(dimension, 0));
    }
    if (count != array->count()) {
        throw Supertonic3Error::invalidTensorShapeError("vector_estimator", Supertonic3Error::listText(shape),
                                                        "count=" + std::to_string(array->count()));
    }
    // The counts are known to match here. The result may be the argument itself, sharing its
    // storage, so a caller must not write to one and expect the other to stay as it was. Another
    // shape or data type goes through a flat float copy.
    const std::vector<std::size_t> wanted(shape.begin(), shape.end());
    if (array->shape() == wanted && array->dataType() == platform::MultiArrayDataType::float32) {
        return array;
    }
    return Supertonic3MultiArray::makeFloat32(Supertonic3MultiArray::extractFloats(*array), shape);
}

Supertonic3Synthesizer::Result Supertonic3Synthesizer::infer(const std::string& text,
                                                             const std::string& language,
                                                             const Supertonic3VoiceStyle& style,
                                                             int totalSteps, float speed) const {
    // Zero steps are allowed: the denoising loop is then skipped and the sampled noise goes to the
    // vocoder as it is.
    if (totalSteps < 0) {
        throw std::invalid_argument("Supertonic3 needs a step count of at least 0, not " +
                                    std::to_string(totalSteps));
    }
    // One text goes in, so the ids hold one row and the mask holds one entry with one row. That is
    // why front() can be used on them below.
    const Supertonic3UnicodeProcessor::Encoded encoded = processor_.encode({text}, {language});
    constexpr std::int64_t width = Supertonic3Constants::textTFixed;
    std::vector<std::int32_t> ids;
    ids.reserve(encoded.ids.front().size());
    for (std::int64_t id : encoded.ids.front()) {
        ids.push_back(clampedId(id));
    }
    const ArrayPointer textIds = intTensor(ids, {1, width});
    const ArrayPointer textMask = floatTensor(encoded.mask.front().front(), {1, 1, width});
    const ArrayPointer styleTtl = floatTensor(style.ttlValues, styleShape(style.ttlDims));
    const ArrayPointer styleDp = floatTensor(style.dpValues, styleShape(style.dpDims));

    const platform::DictionaryFeatureProvider durationOutputs =
        predict("duration_predictor", *store_->durationPredictor(),
                {{"text_ids", textIds}, {"text_mask", textMask}, {"style_dp", styleDp}});
    std::vector<float> durations =
        Supertonic3MultiArray::extractFloats(*output("duration_predictor", durationOutputs, "duration"));
    // The floor keeps the divisor above zero for a speed of 0 or less: 2 s at speed 0 is divided
    // by 0.05 and becomes 40 s.
    const float divisor = std::max(speed, 0.05f);
    const Supertonic3Config config = store_->config();
    // Scaled in place, so the noise sampler and the final cut both work with the adjusted lengths.
    // A predicted 0.08 s at speed 2 gives 0.04 s and is raised to 0.05 s.
    for (float& duration : durations) {
        duration = std::max(duration / divisor, 0.05f);
        // A NaN speed or duration stays NaN through max(); such a length, or one too long to count, is
        // refused before any latent is made.
        const float samples = duration * static_cast<float>(config.ae.sampleRate);
        // Written as a negated "less than" so that a NaN, which fails any ordered comparison, is
        // refused too.
        if (!std::isfinite(duration) || !(samples < maxChunkSamples)) {
            throw Supertonic3Error::inferenceFailedError("duration_predictor",
                                                         "predicted duration " + std::to_string(duration) +
                                                             " s is not a usable length");
        }
    }

    const platform::DictionaryFeatureProvider encoderOutputs =
        predict("text_encoder", *store_->textEncoder(),
                {{"text_ids", textIds}, {"text_mask", textMask}, {"style_ttl", styleTtl}});
    const ArrayPointer textEmb = output("text_encoder", encoderOutputs, "text_emb");

    Supertonic3LatentSampler::NoisyLatent noise =
        Supertonic3LatentSampler::sampleNoisyLatent(durations, config.ae.sampleRate, config.ae.baseChunkSize,
                                                    config.ttl.chunkCompressFactor, config.ttl.latentDim);
    const std::int64_t channels = noise.dims.channels;
    const std::int64_t length = noise.dims.length;
    const Supertonic3ModelStore::VectorEstimatorChoice estimator = store_->vectorEstimator(length);
    // Taking the larger value means the estimator never gets fewer frames than were sampled. A
    // padded length at or below the sampled one leads to no padding.
    const std::int64_t padded = std::max(estimator.paddedLength, length);
    std::vector<float> latentValues = std::move(noise.noisyLatent);
    std::vector<float> maskValues = std::move(noise.latentMask);
    // With 150 frames and a padded length of 256, each channel gains 106 zeros at its end. The
    // mask is a single row, so a plain resize does for it; its zeros mark the added frames as
    // padding.
    if (padded > length) {
        latentValues = resizedRows(latentValues, channels, length, padded);
        maskValues.resize(static_cast<std::size_t>(padded), 0.0f);
    }
    const Shape paddedShape{1, channels, padded};
    ArrayPointer latent = floatTensor(latentValues, paddedShape);
    const ArrayPointer latentMask = floatTensor(maskValues, {1, 1, padded});
    // The step total is the same in each round and is built once. current_step counts from 0, so 5
    // steps send 0 to 4 and the total itself is never sent as a step.
    const ArrayPointer totalStep = floatTensor({static_cast<float>(totalSteps)}, {1});
    for (int step = 0; step < totalSteps; ++step) {
        const platform::DictionaryFeatureProvider stepOutputs =
            predict("vector_estimator", *estimator.model,
                    {{"noisy_latent", latent},
                     {"text_emb", textEmb},
                     {"style_ttl", styleTtl},
                     {"latent_mask", latentMask},
                     {"text_mask", textMask},
                     {"current_step", floatTensor({static_cast<float>(step)}, {1})},
                     {"total_step", totalStep}});
        // The output of one step is the noisy input of the next. Reshaping to the padded shape
        // stops a wrongly sized result here, under the estimator's name, before it reaches another
        // model.
        latent = reshape(output("vector_estimator", stepOutputs, "denoised_latent"), paddedShape);
    }
    // The padding has to go before the vocoder runs, or the added frames would be turned into
    // sound. Here the rows are narrowed, so each channel keeps its first `length` values.
    if (padded > length) {
        latent =
            floatTensor(resizedRows(Supertonic3MultiArray::extractFloats(*latent), channels, padded, length),
                        {1, channels, length});
    }

    const platform::DictionaryFeatureProvider vocoderOutputs =
        predict("vocoder", *store_->vocoder(), {{"latent", latent}});
    std::vector<float> samples =
        Supertonic3MultiArray::extractFloats(*output("vocoder", vocoderOutputs, "wav"));

    const float duration = durations.empty() ? 0.0f : durations.front();
    // The cast is defined because the loop above has refused NaN, infinite and too long durations.
    // At 16000 samples per second, 1.5 s gives 24000.
    const auto predicted = static_cast<std::int64_t>(duration * static_cast<float>(config.ae.sampleRate));
    const std::int64_t kept = std::min(static_cast<std::int64_t>(samples.size()), predicted);
    // This only shortens: 25600 samples with 24000 predicted are cut to 24000, while 20000 stay
    // 20000. With a count of 0, as when the predictor returned no duration, the vocoder's output
    // is kept whole.
    if (kept >= 1) {
        samples.resize(static_cast<std::size_t>(kept));
    }
    // The duration is the scaled prediction, not the sample count divided by the rate, so it can
    // exceed the length of the audio.
    return {std::move(samples), duration};
}

} // namespace sonqua
