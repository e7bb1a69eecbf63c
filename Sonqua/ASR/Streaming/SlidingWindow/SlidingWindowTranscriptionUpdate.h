#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Sonqua/Shared/Recognition/ASRResult.h"

namespace sonqua {

// What the sliding-window recognizer publishes after each decoded window.
struct SlidingWindowTranscriptionUpdate {
    // This window's text alone (rescored when boosting is on), not the running transcript.
    std::string text;
    bool isConfirmed = false;
    // In [0.1, 1].
    float confidence = 0;
    platform::Date timestamp;
    std::vector<int> tokenIds;
    // Seconds from the first sample of the stream, or of the audio since the last reset.
    std::vector<TokenTiming> tokenTimings;
    // Absent when boosting is off.
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    // Absent when no term replaced a word.
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    // The token texts of the timings, in order.
    std::vector<std::string> tokens() const;

    friend bool operator==(const SlidingWindowTranscriptionUpdate&,
                           const SlidingWindowTranscriptionUpdate&) = default;
};

} // namespace sonqua
