#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSession.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace sonqua {
class PocketTtsModelStore;
}

namespace sonqua::PocketTtsSynthesizer {

// A started session over the store's models, its voice conditioned once here: a snapshot voice costs a
// copy, a cloned voice one batch call. On the stateful placement it is makeStateSession's session, with
// the largest chunk limit. Throws processingFailed without a store or for a cloned voice the pack's
// bos_before_voice cannot lead, modelNotFound for a store item missing, and the called steps' errors.
std::shared_ptr<PocketTtsSession> makeSession(const std::shared_ptr<PocketTtsModelStore>& store,
                                              const PocketTtsVoiceData& voiceData,
                                              float temperature = PocketTtsConstants::temperature,
                                              std::optional<std::uint64_t> seed = std::nullopt,
                                              PocketTtsLanguage language = PocketTtsLanguage::english);

// A started session of the stateful placement; no model runs until its first chunk.
std::shared_ptr<PocketTtsSession> makeStateSession(const std::shared_ptr<PocketTtsModelStore>& store,
                                                   const PocketTtsVoiceData& voiceData, float temperature,
                                                   std::optional<std::uint64_t> seed,
                                                   PocketTtsLanguage language, int maxTokensPerChunk);

} // namespace sonqua::PocketTtsSynthesizer
