/*
 * Collects a streaming synthesis into one result: frames are pulled until the stream has no more,
 * their samples are joined, optionally filtered, and then encoded as WAV data. The overload taking
 * a voice name looks the voice up in the store and hands over to the one taking voice data, where
 * all the work happens.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsWholeTextSynthesis.h"

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStreamingSynthesis.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"
#include "Sonqua/TTS/Shared/AudioPostProcessor.h"

namespace sonqua::PocketTtsSynthesizer {

SynthesisResult synthesize(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                           const PocketTtsVoiceData& voiceData, float temperature,
                           std::optional<std::uint64_t> seed, bool deEss, int maxTokensPerChunk,
                           PocketTtsLanguage language, std::stop_token stop) {
    // The log carries a fixed placeholder, not the text to be spoken.
    logger().info("PocketTTS synthesizing with custom voice: '<private>'");
    // Started before the stream is created, so the logged time includes its setup.
    const auto start = std::chrono::steady_clock::now();
    AudioFrameStream frames =
        synthesizeStreaming(store, text, voiceData, temperature, seed, maxTokensPerChunk, language);
    SynthesisResult result;
    // An empty optional ends the loop, whether the stream is finished or was stopped; the code
    // below then runs on whatever was gathered. An exception leaves the function and the partial
    // result is lost.
    while (std::optional<AudioFrame> frame = frames.next(stop)) {
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    logger().info(fmt::format("Generated {} frames in {:.2f}s", result.frameCount, elapsed));
    if (deEss) {
        // Filters `result.samples` in place and must precede the encoding, so that the samples and
        // the WAV both carry it. The last argument leaves smoothing off.
        AudioPostProcessor::applyTtsPostProcessing(result.samples, PocketTtsConstants::audioSampleRate, -3.0F,
                                                   false);
    }
    result.audio = AudioWAV::data(result.samples, PocketTtsConstants::audioSampleRate, true);
    logger().info(fmt::format("Audio duration: {:.2f}s", static_cast<double>(result.samples.size()) /
                                                             PocketTtsConstants::audioSampleRate));
    return result;
}

SynthesisResult synthesize(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                           std::string_view voice, float temperature, std::optional<std::uint64_t> seed,
                           bool deEss, int maxTokensPerChunk, PocketTtsLanguage language,
                           std::stop_token stop) {
    // The shared pointer keeps the voice alive while the call below uses it by reference.
    const std::shared_ptr<const PocketTtsVoiceData> voiceData =
        requireModelStore(store).voiceData(std::string(voice));
    return synthesize(store, text, *voiceData, temperature, seed, deEss, maxTokensPerChunk, language,
                      std::move(stop));
}

} // namespace sonqua::PocketTtsSynthesizer
