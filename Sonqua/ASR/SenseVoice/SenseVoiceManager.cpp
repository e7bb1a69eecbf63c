/*
 * Transcribes speech with the SenseVoice models in one pass: scaled samples, features, a padded
 * encoder input, the best token per frame, then collapsed tokens parsed into a transcription. Both
 * transcribe overloads go through transcribeDetailed and keep only its text. The language and
 * text-normalization ids are set at construction and sent with every encoder run.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceManager.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/ModelOutput.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceConfig.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/LogitsArgmax.h"
#include "Sonqua/Vocabulary/CtcDecoding.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

std::shared_ptr<MultiArray> int32Scalar(std::int32_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

} // namespace

const AppLogger& SenseVoiceManager::logger() {
    static const AppLogger shared("SenseVoiceManager");
    return shared;
}

SenseVoiceManager::SenseVoiceManager(SenseVoiceModels models, std::int32_t language, std::int32_t textNorm)
    : models_(std::move(models)), language_(language), textNorm_(textNorm) {}

SenseVoiceManager SenseVoiceManager::load(SenseVoiceEncoderPrecision precision,
                                          const DownloadProgressHandler& progressHandler,
                                          const DownloadContext& context) {
    return SenseVoiceManager(SenseVoiceModels::downloadAndLoad(precision, progressHandler, context),
                             SenseVoiceConfig::defaultLanguage, SenseVoiceConfig::defaultTextNorm);
}

std::string SenseVoiceManager::transcribe(const std::filesystem::path& audioFile) {
    // Conversion happens before the lock is taken, so a long file does not hold up another
    // transcription while it is being read.
    const std::vector<float> samples =
        AudioConverter(static_cast<double>(SenseVoiceConfig::sampleRate), false).resampleAudioFile(audioFile);
    return transcribeDetailed(samples).text;
}

std::string SenseVoiceManager::transcribe(std::span<const float> audio) {
    return transcribeDetailed(audio).text;
}

SenseVoiceTranscription SenseVoiceManager::transcribeDetailed(std::span<const float> audio) {
    // Held until the result is parsed, so calls on one manager run one after another. The
    // transcribe overloads must not take it themselves, as they call this method.
    std::lock_guard lock(mutex_);
    constexpr std::size_t width = SenseVoiceConfig::featureDim;

    auto waveform = MultiArray::make({1, audio.size()}, MultiArrayDataType::float32);
    // Brings samples to the 16-bit range: 0.5 becomes 16384.
    std::transform(audio.begin(), audio.end(), waveform->data<float>(),
                   [](float sample) { return sample * SenseVoiceConfig::waveformScale; });
    const auto preprocessed =
        models_.preprocessor->prediction(platform::DictionaryFeatureProvider({{"waveform", waveform}}));
    const auto features =
        ModelOutput::require(preprocessed, "features", "SenseVoice preprocessor produced no `features`");
    ModelOutput::requireShape(*features, "SenseVoice preprocessor", "features", {1, 0, width});

    std::size_t frames = features->shape()[1];
    if (frames > SenseVoiceConfig::maxFrames) {
        logger().warning(fmt::format("Audio exceeds max length; truncating {} \u2192 {} frames", frames,
                                     SenseVoiceConfig::maxFrames));
        // Only the first 1800 frames are kept; the speech after them is missing from the result.
        frames = SenseVoiceConfig::maxFrames;
    }
    const std::size_t bucket = SenseVoiceConfig::pickBucket(frames);
    // The input is padded to a bucket: 200 frames go into 256 rows, of which the last 56 stay
    // zero.
    auto speech = MultiArray::make({1, bucket, width}, MultiArrayDataType::float32);
    std::fill_n(speech->data<float>(), bucket * width, 0.0f);
    ModelOutput::copyFrames(*features, frames, width, speech->data<float>());

    // The encoder is told the real frame count, not the bucket size, so that it can tell speech
    // from padding.
    const auto encoded = models_.encoder->prediction(platform::DictionaryFeatureProvider({
        {"speech", speech},
        {"speech_lengths", int32Scalar(static_cast<std::int32_t>(frames))},
        {"language", int32Scalar(language_)},
        {"textnorm", int32Scalar(textNorm_)},
    }));
    const auto logits =
        ModelOutput::require(encoded, "ctc_logits", "SenseVoice encoder produced no `ctc_logits`");
    ModelOutput::requireShape(*logits, "SenseVoice encoder", "ctc_logits", {1, 0, 1});

    // Leaves out the output for the padding but counts the query frames: 200 input frames give at
    // most 204. The min keeps the count within the actual output.
    const std::size_t validFrames = std::min(logits->shape()[1], frames + SenseVoiceConfig::numQueryTokens);
    // The best ids are taken per frame first, because collapsing works on that sequence.
    const std::vector<int> tokens =
        SenseVoiceTranscription::collapse(LogitsArgmax::argmaxPerFrame(*logits, validFrames));
    return SenseVoiceTranscription::parse(decodeCtcTokenIds(tokens, models_.vocabulary));
}

} // namespace sonqua
