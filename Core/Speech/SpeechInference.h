#pragma once

#include <functional>
#include <vector>

#include "Core/Model/Transcription.h"

namespace tamsel {

// A substitute recognizer: samples to their transcription; it may throw.
using SpeechInference = std::function<Transcription(const std::vector<float>& samples)>;

} // namespace tamsel
