#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sonqua {

// An applied replacement.
struct RescoringResult {
    // All words of the span.
    std::string originalWord;
    float originalScore = 0;
    std::optional<std::string> replacementWord;
    std::optional<float> replacementScore;
    bool shouldReplace = false;
    std::string reason;

    friend bool operator==(const RescoringResult&, const RescoringResult&) = default;
};

// The transcript after a rescoring pass.
struct RescoreOutput {
    std::string text;
    std::vector<RescoringResult> replacements;
    // replacements is not empty.
    bool wasModified = false;
    std::vector<std::string> detectedTerms;

    friend bool operator==(const RescoreOutput&, const RescoreOutput&) = default;
};

} // namespace sonqua
