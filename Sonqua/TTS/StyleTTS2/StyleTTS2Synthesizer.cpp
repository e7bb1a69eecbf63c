/*
 * Runs the synthesis chain from token ids to samples, reshaping each stage's output into the next
 * stage's input. Text features and BERT features are computed per token, while the reference mel
 * and seeded noise give a style vector that steers the later stages. Predicted durations then
 * stretch the token features to frames, and the decoder turns those into audio. Stage calls go
 * through one helper that orders outputs by name, so positions in the returned lists carry
 * meaning. Text longer than the default BERT length uses a larger padded bucket, and the padding
 * is cut off again before the duration stage.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Synthesizer.h"

#include <exception>
#include <map>
#include <string>
#include <utility>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/Shared/Numerics/StyleTTS2NoiseSource.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Constants.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2GlueOps.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua {

namespace {

using ArrayPointer = std::shared_ptr<platform::MultiArray>;
using Shape = std::vector<std::size_t>;
namespace Glue = StyleTTS2GlueOps;

// The reference mel is checked against this many values per frame, and the encoder input is shaped
// with it.
constexpr std::int64_t melBands = 80;
constexpr std::int64_t decoderChannels = 512;

// Index arithmetic is done in signed 64-bit and converted only where a container or shape needs
// it. The value must not be negative, since the cast would wrap it to a huge size.
std::size_t size(std::int64_t value) {
    return static_cast<std::size_t>(value);
}

std::string shapeText(const Shape& shape) {
    return platform::MultiArrayLayout::text(shape);
}

// One stage's prediction; its failures become inferenceFailed naming the stage.
std::map<std::string, ArrayPointer> predict(const platform::Model& model,
                                            std::map<std::string, ArrayPointer> inputs,
                                            const std::string& stage, std::size_t expectedOutputs) {
    // Declared outside the try block so that only the prediction call is translated here; the
    // output checks below throw their own errors with the stage name.
    platform::DictionaryFeatureProvider result;
    try {
        result = model.prediction(platform::DictionaryFeatureProvider(inputs));
    } catch (const std::exception& error) {
        throw StyleTTS2Error::inferenceFailed(stage, error.what());
    }
    // The model description's names, sorted: the bundles name their outputs so this order gives meaning.
    const auto& described = model.modelDescription().outputDescriptionsByName;
    std::map<std::string, ArrayPointer> outputs;
    // For a single output, the first described name is used and further names are ignored. An
    // empty description gives no value and fails below, before begin() could be dereferenced.
    if (expectedOutputs == 1) {
        const std::optional<platform::FeatureValue> value =
            described.empty() ? std::nullopt : result.featureValue(described.begin()->first);
        if (!value || !value->multiArrayValue()) {
            throw StyleTTS2Error::inferenceFailed(stage, "no output value");
        }
        outputs.emplace(described.begin()->first, value->multiArrayValue());
        return outputs;
    }
    // With several outputs the count must match exactly, because an extra or absent name would
    // shift the positions by which the caller tells them apart.
    if (described.size() != expectedOutputs) {
        throw StyleTTS2Error::inferenceFailed(stage, "expected " + std::to_string(expectedOutputs) +
                                                         " outputs, got " + std::to_string(described.size()));
    }
    for (const auto& [name, description] : described) {
        const std::optional<platform::FeatureValue> value = result.featureValue(name);
        if (!value || !value->multiArrayValue()) {
            throw StyleTTS2Error::inferenceFailed(stage, "missing output value(s)");
        }
        outputs.emplace(name, value->multiArrayValue());
    }
    return outputs;
}

// A std::map iterates in ascending key order, so index 0 is the alphabetically first output name.
// Renaming a model output can therefore swap what the caller reads at each index.
std::vector<ArrayPointer> inOrder(const std::map<std::string, ArrayPointer>& outputs) {
    std::vector<ArrayPointer> arrays;
    for (const auto& [name, array] : outputs) {
        arrays.push_back(array);
    }
    return arrays;
}

// A stage output's values, whose count must be a whole multiple of `divisor`; the multiple.
std::int64_t channelsOf(const platform::MultiArray& array, std::int64_t divisor, const std::string& stage,
                        const std::string& expected) {
    const auto count = static_cast<std::int64_t>(array.count());
    // Zero is rejected separately because it divides evenly by anything. With 100 tokens, 51200
    // values give 512 channels and 51250 fail. Only the total is checked, so the axis order is
    // taken from the stage's contract.
    if (count == 0 || count % divisor != 0) {
        throw StyleTTS2Error::invalidTensorShape(stage, expected, shapeText(array.shape()));
    }
    return count / divisor;
}

void requireCount(const platform::MultiArray& array, std::int64_t count, const std::string& stage,
                  const std::string& expected) {
    // Compares the number of elements and not the axes, so [1, 256] and [256] both satisfy a count
    // of 256.
    if (static_cast<std::int64_t>(array.count()) != count) {
        throw StyleTTS2Error::invalidTensorShape(stage, expected, shapeText(array.shape()));
    }
}

ArrayPointer floats(Shape shape, std::span<const float> values) {
    return MultiArrayFloats::makeFloat32(std::move(shape), values);
}

ArrayPointer ints(Shape shape, std::span<const std::int32_t> values) {
    return MultiArrayFloats::makeInt32(std::move(shape), values);
}

std::vector<float> zeros(std::int64_t count) {
    return std::vector<float>(size(count), 0.0f);
}

} // namespace

// The shared pointer keeps the store alive as long as the synthesizer. It must not be null, as
// synthesize dereferences it without a test.
StyleTTS2Synthesizer::StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store)
    : logger_("StyleTTS2Synthesizer"), store_(std::move(store)) {}

// Each model is asked for just before its stage runs. The returned shared pointer lives until the
// end of that full expression, so the model stays alive during its prediction even if the store
// drops it meanwhile; a later stage would then find the store empty.
std::vector<float> StyleTTS2Synthesizer::synthesize(std::span<const std::int32_t> tokenIds,
                                                    std::span<const float> referenceMel,
                                                    std::int64_t referenceMelFrames, float alpha, float beta,
                                                    std::uint64_t noiseSeed) const {
    const auto realN = static_cast<std::int64_t>(tokenIds.size());
    if (realN == 0) {
        // Every later step divides by the token count.
        throw StyleTTS2Error::inferenceFailed("text_encoder", "no token ids");
    }
    // This length has to agree with the model that bertModel and samplerModel pick for realN,
    // because the inputs are shaped from it. 100 ids give 128, and 300 make resolveBucket throw
    // before any model runs.
    const std::int64_t paddedT = realN <= StyleTTS2Constants::defaultBertTokens
                                     ? StyleTTS2Constants::defaultBertTokens
                                     : StyleTTS2ModelStore::resolveBucket(realN);
    // The sign is tested first, since a negative product would wrap in the conversion to an
    // unsigned size. 200 frames need exactly 16000 values.
    if (referenceMelFrames < 0 || size(melBands * referenceMelFrames) != referenceMel.size()) {
        throw StyleTTS2Error::invalidTensorShape("ref_encoder",
                                                 "[1, 1, 80, " + std::to_string(referenceMelFrames) + "]",
                                                 "[" + std::to_string(referenceMel.size()) + "]");
    }
    const Shape tokensShape{1, size(realN)};
    const std::string realText = std::to_string(realN);
    const std::string paddedText = std::to_string(paddedT);

    // Text encoder on the ids as they are.
    const std::int32_t length = static_cast<std::int32_t>(realN);
    // This stage takes the unpadded length, so its mask is zero at every position. Copying element
    // 0 out of the temporary vector keeps the array alive after the full expression ends.
    const ArrayPointer textEncoded = inOrder(predict(*store_->textEncoder(),
                                                     {{"tokens", ints(tokensShape, tokenIds)},
                                                      {"input_lengths", ints({1}, std::span(&length, 1))},
                                                      {"text_mask", floats(tokensShape, zeros(realN))}},
                                                     "text_encoder", 1))[0];
    // The channel count is derived from the output, not fixed here, and is needed later to
    // multiply these features by the alignment.
    const std::int64_t asrChannels =
        channelsOf(*textEncoded, realN, "text_encoder", "[1, C, " + realText + "]");
    const std::vector<float> asrFeatures = MultiArrayFloats::readFloats(*textEncoded);

    // BERT on the ids padded to its fixed length.
    std::vector<std::int32_t> paddedIds(size(paddedT), 0);
    // Starts at zero so the padding stays unattended: 100 ids in a 128 bucket give 100 ones
    // followed by 28 zeros.
    std::vector<std::int32_t> attention(size(paddedT), 0);
    for (std::int64_t i = 0; i < realN; ++i) {
        paddedIds[size(i)] = tokenIds[size(i)];
        attention[size(i)] = 1;
    }
    const Shape paddedShape{1, size(paddedT)};
    // The store is asked with the real count and chooses the bucket itself. By name order, the
    // first output is token-major and feeds the sampler, while the second is channel-major and
    // feeds the duration predictor.
    const std::vector<ArrayPointer> bert = inOrder(
        predict(*store_->bertModel(realN),
                {{"tokens", ints(paddedShape, paddedIds)}, {"attention_mask", ints(paddedShape, attention)}},
                "bert", 2));
    const std::int64_t bertDurChannels = channelsOf(*bert[0], paddedT, "bert", "[1, " + paddedText + ", C]");
    const std::vector<float> bertDur = MultiArrayFloats::readFloats(*bert[0]);
    const Shape& dEnShape = bert[1]->shape();
    // The axes are checked one by one here because the copy below steps through rows of paddedT
    // values. A transposed array would have the same count and be read in the wrong order.
    if (dEnShape.size() != 3 || dEnShape[2] != size(paddedT) || dEnShape[0] != 1 || dEnShape[1] == 0) {
        throw StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, " + paddedText + "]",
                                                 shapeText(dEnShape));
    }
    const auto dEnChannels = static_cast<std::int64_t>(dEnShape[1]);
    const std::vector<float> dEnPadded = MultiArrayFloats::readFloats(*bert[1]);
    // Drops the padded columns from every channel row. With 100 tokens in a 128 bucket, channel 2
    // and token 5 move from index 2 * 128 + 5 = 261 to 2 * 100 + 5 = 205. bertDur is left padded,
    // since the sampler takes the full bucket length.
    std::vector<float> dEn(size(dEnChannels * realN));
    for (std::int64_t c = 0; c < dEnChannels; ++c) {
        for (std::int64_t j = 0; j < realN; ++j) {
            dEn[size(c * realN + j)] = dEnPadded[size(c * paddedT + j)];
        }
    }

    // The reference style.
    const ArrayPointer refStyle =
        inOrder(predict(*store_->refEncoder(),
                        {{"mel", floats({1, 1, size(melBands), size(referenceMelFrames)}, referenceMel)}},
                        "ref_encoder", 1))[0];
    requireCount(*refStyle, StyleTTS2Constants::styleDim, "ref_encoder", "[1, 256]");
    const std::vector<float> refS = MultiArrayFloats::readFloats(*refStyle);

    // The diffusion sampler, its noise fixed by the seed.
    StyleTTS2NoiseSource noise(noiseSeed);
    // The order of the two draws is part of the result: the first 256 values go to noise_init and
    // the next 1024 to noises_aux. Swapping them would change the audio for a given seed.
    const std::vector<float> noiseInit = noise.nextGaussianArray(256);
    const std::vector<float> noisesAux = noise.nextGaussianArray(4 * 256);
    const ArrayPointer sampled =
        inOrder(predict(*store_->samplerModel(realN),
                        {{"noise_init", floats({1, 1, 256}, noiseInit)},
                         {"noises_aux", floats({4, 1, 1, 256}, noisesAux)},
                         {"embedding", floats({1, size(paddedT), size(bertDurChannels)}, bertDur)},
                         {"features", floats({1, refS.size()}, refS)}},
                        "fused_diffusion_sampler", 1))[0];
    requireCount(*sampled, StyleTTS2Constants::styleDim, "fused_diffusion_sampler", "[1, 256]");
    // Mixes the sampled style with the reference style and yields two vectors. s128 goes to the
    // duration and F0 stages, ref128 to both decoder stages.
    const Glue::BlendedStyle style =
        Glue::blendStyle(MultiArrayFloats::readFloats(*sampled), refS, alpha, beta);
    // Also used as the shape of ref128, so both vectors must have the same length.
    const Shape styleShape{1, style.s128.size()};

    // Durations.
    const std::vector<ArrayPointer> predicted =
        inOrder(predict(*store_->durationPredictor(),
                        {{"d_en", floats({1, size(dEnChannels), size(realN)}, dEn)},
                         {"s", floats(styleShape, style.s128)},
                         {"text_mask", floats(tokensShape, zeros(realN))}},
                        "duration_predictor", 2));
    // The first output is token-major, the reverse of the text encoder's layout; its channel count
    // is needed for the transpose below.
    const std::int64_t enChannels =
        channelsOf(*predicted[0], realN, "duration_predictor", "[1, " + realText + ", C]");
    const std::vector<std::int64_t> durations = Glue::roundDurations(*predicted[1]);
    // The alignment has one row per token, so a different number of durations could not be
    // multiplied with features of realN tokens.
    if (static_cast<std::int64_t>(durations.size()) != realN) {
        throw StyleTTS2Error::invalidTensorShape("duration_logits", "[1, " + realText + ", C]",
                                                 shapeText(predicted[1]->shape()));
    }
    const Glue::Alignment alignment = Glue::buildAlignmentMatrix(durations);
    const std::int64_t frames = alignment.totalFrames;
    logger_.info("StyleTTS2 alignment: " + realText + " tokens \u2192 " + std::to_string(frames) + " frames");

    // The multiplication needs channels by tokens, hence the transpose. A 512 × 100 array times a
    // 100 × 300 alignment gives 512 × 300, one column per frame.
    const std::vector<float> en = Glue::hifiganShift(
        Glue::matmulAligned(
            Glue::transposeLast2D(MultiArrayFloats::readFloats(*predicted[0]), realN, enChannels), enChannels,
            realN, alignment.matrix, frames),
        enChannels, frames);
    // These features are already channel-major and need no transpose. They get the same alignment
    // and shift as en, which keeps the two in step frame by frame.
    const std::vector<float> asr = Glue::hifiganShift(
        Glue::matmulAligned(asrFeatures, asrChannels, realN, alignment.matrix, frames), asrChannels, frames);

    // F0, noise and the harmonic source.
    const std::vector<ArrayPointer> source = inOrder(predict(
        *store_->fusedF0nHarSource(),
        {{"en", floats({1, size(enChannels), size(frames)}, en)}, {"s", floats(styleShape, style.s128)}},
        "fused_f0n_har_source", 3));
    // Read by name order: F0, noise, then harmonic source. Their lengths are passed on as the
    // stage returned them, so the input shapes below use the vector sizes and not frames.
    const std::vector<float> f0 = MultiArrayFloats::readFloats(*source[0]);
    const std::vector<float> n = MultiArrayFloats::readFloats(*source[1]);
    const std::vector<float> har = MultiArrayFloats::readFloats(*source[2]);

    // The decoder.
    const ArrayPointer xPre = inOrder(predict(*store_->decoderPre(),
                                              {{"asr", floats({1, size(asrChannels), size(frames)}, asr)},
                                               {"f0_pred", floats({1, f0.size()}, f0)},
                                               {"n_pred", floats({1, n.size()}, n)},
                                               {"ref", floats(styleShape, style.ref128)}},
                                              "decoder_pre", 1))[0];
    // The pre-decoder doubles the time axis. 300 frames require 512 * 600 = 307200 values, which
    // is the size the x_pre shape below is built for.
    requireCount(*xPre, decoderChannels * 2 * frames, "decoder_pre",
                 "[1, 512, " + std::to_string(2 * frames) + "]");
    const ArrayPointer waveform = inOrder(predict(
        *store_->decoderUpsample(),
        {{"x_pre", floats({1, size(decoderChannels), size(2 * frames)}, MultiArrayFloats::readFloats(*xPre))},
         {"ref", floats(styleShape, style.ref128)},
         {"har_source", floats({1, 1, har.size()}, har)}},
        "decoder_upsample", 1))[0];

    std::vector<float> samples = MultiArrayFloats::readFloats(*waveform);
    const auto trim = size(StyleTTS2Constants::tailTrimSamples);
    // The comparison guards the unsigned subtraction: a waveform no longer than the trim gives an
    // empty result instead of wrapping to a huge size.
    samples.resize(samples.size() > trim ? samples.size() - trim : 0);
    return samples;
}

} // namespace sonqua
