#pragma once

#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

// A vocabulary document as it stands in a JSON file: the terms and whichever thresholds the
// document gives. The loader fills the absent ones with its defaults.
struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<int> minTermLength;

    friend bool operator==(const CustomVocabularyConfig&, const CustomVocabularyConfig&) = default;
};

// "terms" always, each threshold only when present. Reading requires "terms" (an array of term
// objects), takes absent or null thresholds as absent and ignores unknown keys; it throws
// nlohmann::json::exception for anything else.
void to_json(nlohmann::ordered_json& json, const CustomVocabularyConfig& config);
CustomVocabularyConfig customVocabularyConfigFromJSON(const nlohmann::ordered_json& json);

} // namespace sonqua
