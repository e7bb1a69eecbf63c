/*
 * Turns a row of token ids into audio samples with two model passes. synthesize pads the ids to a
 * fixed width and runs the encoder, durations turns the log durations into whole frame counts, and
 * the encoder's means plus scaled noise fill a channel-by-frame latent for the waveform model. The
 * frame total selects that model and its width, so the durations have to be settled before the
 * store is asked for it. predict and floats report model failures and rejected outputs as
 * MurrelError, and fadeAndClamp finishes the samples.
 */
#include "Sonqua/TTS/Murrel/MurrelSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/Shared/MurrelConstants.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/Murrel/MurrelModelStore.h"
#include "Sonqua/TTS/Murrel/MurrelNoiseGenerator.h"

namespace sonqua {

namespace {

using ArrayPointer = std::shared_ptr<platform::MultiArray>;
constexpr std::int64_t tokenSlots = MurrelConstants::encoderTokens;
// Samples of each edge fade at the output rate.
constexpr std::int64_t fadeSamples =
    static_cast<std::int64_t>(MurrelConstants::edgeFadeMs * MurrelConstants::sampleRate / 1000);

// Only the prediction itself runs inside the try. The callers fetch the model while evaluating the
// arguments, so an error from the store passes through unchanged.
platform::DictionaryFeatureProvider predict(const platform::Model& model,
                                            const std::map<std::string, ArrayPointer>& inputs) {
    try {
        return model.prediction(platform::DictionaryFeatureProvider(inputs));
    } catch (const std::exception& error) {
        throw MurrelError::predictionFailed(error.what());
    }
}

// A float output of at least `minimum` values.
std::vector<float> floats(const platform::DictionaryFeatureProvider& outputs, const std::string& name,
                          std::size_t minimum) {
    const std::optional<platform::FeatureValue> value = outputs.featureValue(name);
    if (!value || !value->multiArrayValue()) {
        throw MurrelError::predictionFailed("missing output '" + name + "'");
    }
    const platform::MultiArray& array = *value->multiArrayValue();
    if (array.dataType() == platform::MultiArrayDataType::int32) {
        throw MurrelError::predictionFailed("unsupported dtype for '" + name + "'");
    }
    // The minimum is what lets callers index the result without further bounds checks. A minimum
    // of 0 accepts an output of any length, as for the audio.
    if (array.count() < minimum) {
        throw MurrelError::predictionFailed("output '" + name + "' holds " + std::to_string(array.count()) +
                                            " values, fewer than " + std::to_string(minimum));
    }
    return MultiArrayFloats::readFloats(array);
}

// Per token the frames of its duration, as floats until they are known to be sane.
std::vector<std::int64_t> durations(std::span<const float> logw, std::size_t tokens, float speed) {
    // A negative speed passes this test, but it makes every frame count zero or not a number and
    // so ends in one of the errors below.
    if (speed == 0 || !std::isfinite(speed)) {
        throw MurrelError::inputProcessingFailed("speed " + std::to_string(speed) + " is not a usable rate");
    }
    const float inverse = 1.0f / speed;
    std::vector<float> frames(tokens);
    double total = 0;
    for (std::size_t i = 0; i < tokens; ++i) {
        // Rounding up gives any positive product at least one frame. For a logw of 1, exp is about
        // 2.718: speed 1 gives 3 frames, and speed 2 halves it to 1.359, which gives 2.
        const float frame = std::ceil(inverse * std::exp(logw[i]));
        if (std::isnan(frame)) {
            throw MurrelError::inputProcessingFailed("duration of token " + std::to_string(i) +
                                                     " is not a number");
        }
        frames[i] = frame < 0 ? 0.0f : frame;
        total += frames[i];
    }
    if (total > static_cast<double>(MurrelConstants::maxFrames)) {
        // Saturated: an infinite or huge total still names a count.
        const double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
        // Casting a double beyond the integer range is undefined, so the cast runs only below the
        // limit.
        const std::int64_t named =
            total >= limit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(total);
        throw MurrelError::durationOverflow(named, MurrelConstants::maxFrames);
    }
    if (total < 1) {
        throw MurrelError::inputProcessingFailed("predicted zero total duration");
    }
    // No frame count is negative and their sum is within maxFrames, so each one converts to an
    // integer without overflow.
    return {frames.begin(), frames.end()};
}

// Scales both ends linearly in place, then limits every sample. The first and last samples get a
// gain of 0; a single sample is not faded.
void fadeAndClamp(std::vector<float>& samples) {
    const auto count = static_cast<std::int64_t>(samples.size());
    if (count >= 2) {
        // Half the length caps the ramp so that the two fades never overlap: 100 samples get two
        // ramps of 50 instead of the full fade length.
        const std::int64_t ramp = std::min(count / 2, fadeSamples);
        for (std::int64_t j = 0; j < ramp; ++j) {
            const float gain = static_cast<float>(j) / static_cast<float>(ramp);
            samples[j] *= gain;
            samples[count - 1 - j] *= gain;
        }
    }
    for (float& sample : samples) {
        // std::clamp would hand a NaN back, because its comparisons are all false, so NaN is
        // mapped to -1 separately.
        sample = std::isnan(sample) ? -1.0f : std::clamp(sample, -1.0f, 1.0f);
    }
}

} // namespace

MurrelSynthesizer::MurrelSynthesizer(std::shared_ptr<MurrelModelStore> store, MurrelVariant variant)
    : store_(std::move(store)), variant_(variant) {}

std::vector<float> MurrelSynthesizer::synthesize(std::span<const std::int32_t> tokens, float noiseScale,
                                                 float speed, std::uint64_t noiseSeed) const {
    const std::size_t n = tokens.size();
    if (n == 0 || n > static_cast<std::size_t>(tokenSlots)) {
        throw MurrelError::inputProcessingFailed("token count " + std::to_string(n) + " out of range (1..." +
                                                 std::to_string(tokenSlots) + ")");
    }
    // The encoder input has a fixed width. Ids after the first n stay 0, and the mask is 1 for the
    // first n slots only, which tells real tokens from padding.
    std::vector<std::int32_t> paddedTokens(tokenSlots, 0);
    std::vector<float> mask(tokenSlots, 0.0f);
    std::copy(tokens.begin(), tokens.end(), paddedTokens.begin());
    std::fill_n(mask.begin(), n, 1.0f);

    const platform::DictionaryFeatureProvider encoded =
        predict(*store_->encoder(), {{"tokens", MultiArrayFloats::makeInt32({1, tokenSlots}, paddedTokens)},
                                     {"x_mask", MultiArrayFloats::makeFloat32({1, 1, tokenSlots}, mask)}});
    const std::int64_t channels = MurrelConstants::interChannels(variant_);
    const std::size_t priorValues = static_cast<std::size_t>(channels * tokenSlots);
    const std::vector<float> mean = floats(encoded, "m_p", priorValues);
    const std::vector<float> logStd = floats(encoded, "logs_p", priorValues);
    // Only the first n log durations are read, so padding slots never add frames.
    const std::vector<float> logw = floats(encoded, "logw", n);

    const std::vector<std::int64_t> frames = durations(logw, n, speed);
    std::int64_t total = 0;
    for (std::int64_t frame : frames) {
        total += frame;
    }
    // The bucket is the width of the latent. It must be at least total, or the writes below would
    // run into the next channel's row and past the end.
    const MurrelModelStore::BucketModel waveformModel = store_->synthesizer(total);
    const std::int64_t bucket = waveformModel.bucket;

    std::vector<float> latent(static_cast<std::size_t>(channels * bucket), 0.0f);
    // A new generator for each call makes the noise depend on the seed alone. Values are drawn
    // frame by frame and, within a frame, channel by channel, so swapping the loops would change
    // the audio for a given seed. Padding frames draw nothing.
    MurrelNoiseGenerator noise(noiseSeed);
    std::int64_t frame = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::int64_t step = 0; step < frames[i]; ++step, ++frame) {
            for (std::int64_t c = 0; c < channels; ++c) {
                // The prior is stored one channel after another, each tokenSlots wide: with 512
                // slots, token 3 of channel 2 is at 2 * 512 + 3 = 1027. All frames of a token read
                // the same entry and differ only in their noise.
                const std::size_t prior = static_cast<std::size_t>(c * tokenSlots) + i;
                latent[static_cast<std::size_t>(c * bucket + frame)] =
                    mean[prior] + noiseScale * (noise.nextGaussian() * std::exp(logStd[prior]));
            }
        }
    }
    std::vector<float> frameMask(static_cast<std::size_t>(bucket), 0.0f);
    // Frames from total up to the bucket are zero in both the latent and the mask.
    std::fill_n(frameMask.begin(), total, 1.0f);

    const platform::DictionaryFeatureProvider rendered = predict(
        *waveformModel.model,
        {{"z_p", MultiArrayFloats::makeFloat32(
                     {1, static_cast<std::size_t>(channels), static_cast<std::size_t>(bucket)}, latent)},
         {"y_mask", MultiArrayFloats::makeFloat32({1, 1, static_cast<std::size_t>(bucket)}, frameMask)}});
    std::vector<float> samples = floats(rendered, "audio", 0);
    // The model renders the whole bucket, so whatever lies beyond the predicted frames is cut off;
    // a shorter output keeps its length. The cut comes before the fade, which would otherwise fall
    // on samples that are then removed.
    const auto predicted = static_cast<std::size_t>(total * MurrelConstants::hopLength);
    if (samples.size() > predicted) {
        samples.resize(predicted);
    }
    fadeAndClamp(samples);
    return samples;
}

} // namespace sonqua
