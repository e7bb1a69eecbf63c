/*
 * Builds a vocabulary term and converts it to and from JSON. Reading goes through the same
 * constructor as any other term, so the similarity limit and the lower-cased text hold for terms
 * from files as well.
 */
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Vocabulary/Internal/VocabularyJSONFields.h"

namespace sonqua {

namespace {

std::optional<float> clampedMinSimilarity(std::optional<float> value) {
    if (!value) {
        return std::nullopt;
    }
    // Needs its own test, since std::clamp would hand a NaN back: its comparisons are all false.
    // Otherwise 1.4 becomes 1 and -0.2 becomes 0.
    if (std::isnan(*value)) {
        return 0.0f;
    }
    return std::clamp(*value, 0.0f, 1.0f);
}

} // namespace

// Members are initialized in declaration order, so text_ is already filled when the last one
// lower-cases it. It must read text_, not the parameter, which has been moved from.
CustomVocabularyTerm::CustomVocabularyTerm(std::string text, std::optional<float> weight,
                                           std::optional<std::vector<std::string>> aliases,
                                           std::optional<std::vector<int>> tokenIds,
                                           std::optional<std::vector<int>> ctcTokenIds,
                                           std::optional<float> minSimilarity)
    : text_(std::move(text)), weight_(weight), aliases_(std::move(aliases)), tokenIds_(std::move(tokenIds)),
      ctcTokenIds_(std::move(ctcTokenIds)), minSimilarity_(clampedMinSimilarity(minSimilarity)),
      textLowercased_(platform::lowercased(text_)) {}

void to_json(nlohmann::ordered_json& json, const CustomVocabularyTerm& term) {
    json = nlohmann::ordered_json{{"text", term.text()}};
    VocabularyJSONFields::writeIfPresent(json, "weight", term.weight());
    VocabularyJSONFields::writeIfPresent(json, "aliases", term.aliases());
    VocabularyJSONFields::writeIfPresent(json, "tokenIds", term.tokenIds());
    VocabularyJSONFields::writeIfPresent(json, "ctcTokenIds", term.ctcTokenIds());
    VocabularyJSONFields::writeIfPresent(json, "minSimilarity", term.minSimilarity());
}

// A similarity outside the range is clamped, not rejected, so 1.4 in a document is written back as
// 1.
CustomVocabularyTerm customVocabularyTermFromJSON(const nlohmann::ordered_json& json) {
    return CustomVocabularyTerm(JSONFields::required<std::string>(json, "text"),
                                JSONFields::optional<float>(json, "weight"),
                                JSONFields::optional<std::vector<std::string>>(json, "aliases"),
                                JSONFields::optional<std::vector<int>>(json, "tokenIds"),
                                JSONFields::optional<std::vector<int>>(json, "ctcTokenIds"),
                                JSONFields::optional<float>(json, "minSimilarity"));
}

} // namespace sonqua
