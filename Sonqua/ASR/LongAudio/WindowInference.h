#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "Sonqua/ASR/Decoding/TdtDecodingOptions.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/Manager/AsrManager.h"

// The one model pass every long-audio window makes: fresh decoder state, zero padding to the
// model's input length when the model pads (AsrManager::padsToWindow), real length and frames handed
// along so the padding is ignored.
namespace sonqua::WindowInference {

// `samples` is the window as read; its first `contextSamples` are mel context, not own audio.
AsrManager::InferenceResult run(const AsrManager& worker, std::vector<float> samples,
                                std::int64_t contextSamples, const TdtDecodingOptions& options,
                                int decoderLayers, std::int64_t maxModelSamples, const std::stop_token& stop);

// The decoded tokens; none when nothing was decoded or the encoder produced no frames; nullopt
// when the token, timestamp and confidence columns differ in length. Durations that do not line
// up become 0.
std::optional<std::vector<DecodedToken>> tokens(const AsrManager::InferenceResult& result);

} // namespace sonqua::WindowInference
