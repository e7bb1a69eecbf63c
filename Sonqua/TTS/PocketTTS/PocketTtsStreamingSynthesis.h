#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Sonqua/TTS/PocketTTS/PocketTtsAudioFrame.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {
class PocketTtsModelStore;
}

namespace sonqua::PocketTtsSynthesizer {

// The text as a stream of frames, generated on a task of its own from the moment of the call, chunk by
// chunk over a fresh cache conditioned on the voice and the chunk, the Mimi state and the noise carried
// through. Ending the stream from the reading side stops the generation (the stream then ends without an
// error); a generation error ends it with that error. On the stateful placement the text goes to a
// session, whose frames are returned. Setup errors are thrown: processingFailed without a store or for a
// bad chunk size, modelNotFound for a store item missing, and the Mimi state's and BOS embedding's errors.
AudioFrameStream synthesizeStreaming(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                                     const PocketTtsVoiceData& voiceData,
                                     float temperature = PocketTtsConstants::temperature,
                                     std::optional<std::uint64_t> seed = std::nullopt,
                                     int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                                     PocketTtsLanguage language = PocketTtsLanguage::english);
// The same with the store's voice of that name.
AudioFrameStream synthesizeStreaming(const std::shared_ptr<PocketTtsModelStore>& store, std::string_view text,
                                     std::string_view voice,
                                     float temperature = PocketTtsConstants::temperature,
                                     std::optional<std::uint64_t> seed = std::nullopt,
                                     int maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk,
                                     PocketTtsLanguage language = PocketTtsLanguage::english);

} // namespace sonqua::PocketTtsSynthesizer
