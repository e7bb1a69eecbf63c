#pragma once

#include <cstdint>
#include <span>

#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// A recognition result from decoded tokens, the way every transcription path builds it: the text from
// the manager's vocabulary, token timings (present even when empty), and the confidence of the
// tokens (the floor when the text is blank). No performance metrics or vocabulary terms.
ASRResult assembleASRResult(const AsrManager& manager, std::span<const int> ids,
                            std::span<const std::int64_t> timestamps, std::span<const float> confidences,
                            std::span<const std::int64_t> durations, double duration, double processingTime);

} // namespace sonqua
