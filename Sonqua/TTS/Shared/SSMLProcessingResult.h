#pragma once

#include <string>
#include <vector>

#include "Sonqua/TTS/Shared/TtsPhoneticOverride.h"

namespace sonqua {

struct SSMLProcessingResult {
    std::string text;
    // Sorted by word index; equal indexes in the order they were made (the later element first).
    std::vector<TtsPhoneticOverride> phoneticOverrides;

    friend bool operator==(const SSMLProcessingResult&, const SSMLProcessingResult&) = default;
};

} // namespace sonqua
