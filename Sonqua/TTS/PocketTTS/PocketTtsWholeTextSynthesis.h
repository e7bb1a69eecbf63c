#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {
class PocketTtsModelStore;
}

namespace sonqua::PocketTtsSynthesizer {

struct SynthesisResult {
    // A whole WAV file: mono, 16-bit, 24 kHz, peak-normalized.
    std::vector<std::uint8_t> audio;
    // The frames' samples joined, after the optional de-essing, before normalization.
    std::vector<float> samples;
    int frameCount = 0;
    // Never set here.
    std::optional<int> eosStep;
};

// The streaming synthesis read to its end: the frames joined as they come, de-essed (−3 dB above 6 kHz
// after an 80 Hz high-pass) when asked, and encoded. Stopping `stop` ends the reading early and gives the
// frames so far; an error of the stream ends the call with it. Setup errors as synthesizeStreaming's.
SynthesisResult synthesize(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                           const PocketTtsVoiceData& voiceData,
                           float temperature = PocketTtsConstants::temperature,
                           std::optional<std::uint64_t> seed = std::nullopt, bool deEss = false,
                           int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                           PocketTtsLanguage language = PocketTtsLanguage::english,
                           std::stop_token stop = {});
// The same with the store's voice of that name.
SynthesisResult synthesize(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                           std::string_view voice, float temperature = PocketTtsConstants::temperature,
                           std::optional<std::uint64_t> seed = std::nullopt, bool deEss = false,
                           int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                           PocketTtsLanguage language = PocketTtsLanguage::english,
                           std::stop_token stop = {});

} // namespace sonqua::PocketTtsSynthesizer
