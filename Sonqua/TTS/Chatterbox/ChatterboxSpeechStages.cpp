/*
 * Speaks a list of speech tokens in two model runs with fixed-size inputs. runFlow places the
 * voice's prompt tokens ahead of the new ones and returns a mel covering both; runVocoder drops
 * the prompt's frames, turns the rest into samples, trims them to length and fades in the start.
 * Both assume two mel frames per token and rows of `frameBucket_` frames, so the mel must come
 * from a flow of the same bucket and voice. Both also draw from the caller's generator, which
 * makes their order part of the result.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxSpeechStages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxMLSupport.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// The float one step below the float nearest to π, as the reference arithmetic uses it.
constexpr float pi = 3.1415925f;

} // namespace

ChatterboxSpeechStages::ChatterboxSpeechStages(const platform::Model& flow, const platform::Model& vocoder,
                                               const ChatterboxTables::Voice& voice, std::size_t tokenBucket,
                                               std::size_t frameBucket)
    : flow_(flow), vocoder_(vocoder), voice_(voice), tokenBucket_(tokenBucket), frameBucket_(frameBucket) {}

std::shared_ptr<MultiArray> ChatterboxSpeechStages::runFlow(std::span<const int> speechTokens,
                                                            SplitMix64& rng) const {
    const std::size_t prompt = voice_.promptTokens.size();
    const std::size_t total = prompt + speechTokens.size();
    // Everything copied below goes into arrays of bucket size, so the sizes are settled first. A
    // prompt of 150 tokens and 100 new ones need 250 token slots and 500 frames.
    if (voice_.promptFeat.values.size() > frameBucket_ * melChannels ||
        voice_.embedding.size() != embeddingSize || 2 * total > frameBucket_ || total > tokenBucket_) {
        throw ChatterboxError::processingFailed("voice and tokens exceed the flow input");
    }
    auto tokens = MultiArray::make({1, tokenBucket_}, MultiArrayDataType::int32);
    std::int32_t* tokenValues = tokens->data<std::int32_t>();
    std::copy(voice_.promptTokens.begin(), voice_.promptTokens.end(), tokenValues);
    std::copy(speechTokens.begin(), speechTokens.end(), tokenValues + prompt);

    // The prompt features are stored frame by frame, whereas the noise and the mel are stored
    // channel by channel. The two layouts are not interchangeable.
    auto promptFeat = MultiArray::make({1, frameBucket_, melChannels}, MultiArrayDataType::float32);
    std::copy(voice_.promptFeat.values.begin(), voice_.promptFeat.values.end(), promptFeat->data<float>());
    auto embedding = MultiArray::make({1, embeddingSize}, MultiArrayDataType::float32);
    std::copy(voice_.embedding.begin(), voice_.embedding.end(), embedding->data<float>());

    // Noise only over the frames in use; the rest stays zero.
    auto noise = MultiArray::make({1, melChannels, frameBucket_}, MultiArrayDataType::float32);
    float* noiseValues = noise->data<float>();
    // Draws run channel by channel, 2 * total for each. Swapping the loops or widening the range
    // would give a different result for the same seed.
    for (std::size_t channel = 0; channel < melChannels; ++channel) {
        for (std::size_t frame = 0; frame < 2 * total; ++frame) {
            noiseValues[channel * frameBucket_ + frame] = rng.nextGaussian();
        }
    }
    // "token_len" counts prompt and speech together, while "prompt_len" marks where the speech
    // begins.
    const platform::DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"tokens", tokens},
        {"token_len",
         MultiArrayFloats::makeInt32({1}, std::vector<std::int32_t>{static_cast<std::int32_t>(total)})},
        {"prompt_len",
         MultiArrayFloats::makeInt32({1}, std::vector<std::int32_t>{static_cast<std::int32_t>(prompt)})},
        {"prompt_feat", promptFeat},
        {"embedding", embedding},
        {"z", noise},
    });
    const platform::DictionaryFeatureProvider outputs = flow_.prediction(inputs);
    std::shared_ptr<MultiArray> mel = outputs.multiArray("mel");
    if (!mel) {
        throw ChatterboxError::processingFailed("flow output missing");
    }
    return mel;
}

std::vector<float> ChatterboxSpeechStages::runVocoder(const MultiArray& mel, std::size_t melFrames,
                                                      SplitMix64& rng) const {
    const std::size_t promptFrames = 2 * voice_.promptTokens.size();
    const std::vector<float> flowValues = ChatterboxMLSupport::floatBuffer(mel);
    // The last value read is that of the last channel's last frame.
    const std::size_t needed = (melChannels - 1) * frameBucket_ + promptFrames + melFrames;
    // The first test bounds the copy into the vocoder's input, the second the read from the flow's
    // output. With a bucket of 1000, 300 prompt frames and 200 to speak, each channel is read up
    // to frame 500 of its row.
    if (melFrames > frameBucket_ || flowValues.size() < needed) {
        throw ChatterboxError::processingFailed("flow output of " + std::to_string(flowValues.size()) +
                                                " values, fewer than " + std::to_string(needed));
    }
    auto vocoderMel = MultiArray::make({1, melChannels, frameBucket_}, MultiArrayDataType::float32);
    float* melValues = vocoderMel->data<float>();
    for (std::size_t channel = 0; channel < melChannels; ++channel) {
        // Skips the prompt's frames in this channel's row; the copy then starts at frame 0 of the
        // vocoder's row.
        const float* source = flowValues.data() + channel * frameBucket_ + promptFrames;
        std::copy(source, source + melFrames, melValues + channel * frameBucket_);
    }
    auto phase = MultiArray::make({1, harmonics, 1}, MultiArrayDataType::float32);
    auto noise =
        MultiArray::make({1, harmonics, frameBucket_ * samplesPerFrame}, MultiArrayDataType::float32);
    fillVocoderNoise(*phase, *noise, rng);
    const platform::DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", vocoderMel},
        {"phase_vec", phase},
        {"noise", noise},
    });
    const platform::DictionaryFeatureProvider outputs = vocoder_.prediction(inputs);
    const std::shared_ptr<MultiArray> audio = outputs.multiArray("audio");
    if (!audio) {
        throw ChatterboxError::processingFailed("vocoder output missing");
    }
    std::vector<float> samples = ChatterboxMLSupport::floatBuffer(*audio);
    // The vocoder works on the whole bucket, so the audio is cut to the frames asked for. A
    // shorter output is left at its own length.
    samples.resize(std::min(samples.size(), melFrames * samplesPerFrame));
    // The first frame is silenced and the second faded in below. The minimum covers audio shorter
    // than one frame.
    std::fill_n(samples.begin(), std::min(samples.size(), samplesPerFrame), 0.0f);
    for (std::size_t index = 0; index < samplesPerFrame && samplesPerFrame + index < samples.size();
         ++index) {
        // A raised cosine from 0 to 1: index 0 gives cos(π) and a gain of about 0, index 240 about
        // 0.5, and index 479 gives cos(0) and a gain of 1.
        const float gain = (std::cos(static_cast<float>(index) * pi / -479.0f + pi) + 1.0f) * 0.5f;
        samples[samplesPerFrame + index] *= gain;
    }
    return samples;
}

void ChatterboxSpeechStages::fillVocoderNoise(MultiArray& phase, MultiArray& noise, SplitMix64& rng) {
    float* phaseValues = phase.data<float>();
    // The first phase is fixed at zero and takes no draw, so the loop starts at 1.
    phaseValues[0] = 0.0f;
    for (std::size_t harmonic = 1; harmonic < harmonics; ++harmonic) {
        const auto u = static_cast<float>(rng.nextDouble());
        // Spreads the draw around zero: 0.25 becomes -π/2 and 0.5 becomes 0.
        phaseValues[harmonic] = (u + u) * pi - pi;
    }
    float* noiseValues = noise.data<float>();
    // Fills the whole array, unlike the flow's noise, so the number of draws depends on the bucket
    // and not on the length of the speech.
    for (std::size_t index = 0; index < noise.count(); ++index) {
        noiseValues[index] = rng.nextGaussian();
    }
}

} // namespace sonqua
