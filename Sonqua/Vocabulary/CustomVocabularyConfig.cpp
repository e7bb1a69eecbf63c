/*
 * Maps a vocabulary document to and from JSON, leaving each term object to the term's own
 * conversion functions. Absent thresholds stay absent in both directions, so a reader can still
 * tell them from given ones.
 */
#include "Sonqua/Vocabulary/CustomVocabularyConfig.h"

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Vocabulary/Internal/VocabularyJSONFields.h"

namespace sonqua {

void to_json(nlohmann::ordered_json& json, const CustomVocabularyConfig& config) {
    using VocabularyJSONFields::writeIfPresent;
    // Whatever the caller's value held is replaced, and an ordered object keeps its keys in the
    // order written here.
    json = nlohmann::ordered_json::object();
    writeIfPresent(json, "alpha", config.alpha);
    json["terms"] = config.terms;
    writeIfPresent(json, "minCtcScore", config.minCtcScore);
    writeIfPresent(json, "minSimilarity", config.minSimilarity);
    writeIfPresent(json, "minCombinedConfidence", config.minCombinedConfidence);
    writeIfPresent(json, "minTermLength", config.minTermLength);
}

CustomVocabularyConfig customVocabularyConfigFromJSON(const nlohmann::ordered_json& json) {
    CustomVocabularyConfig config;
    config.alpha = JSONFields::optional<float>(json, "alpha");
    // An empty array passes and gives no terms. A term that fails to convert ends the whole read,
    // so no partial document is returned.
    for (const nlohmann::ordered_json& term : JSONFields::list(JSONFields::member(json, "terms"), "terms")) {
        config.terms.push_back(customVocabularyTermFromJSON(term));
    }
    config.minCtcScore = JSONFields::optional<float>(json, "minCtcScore");
    config.minSimilarity = JSONFields::optional<float>(json, "minSimilarity");
    config.minCombinedConfidence = JSONFields::optional<float>(json, "minCombinedConfidence");
    config.minTermLength = JSONFields::optional<int>(json, "minTermLength");
    return config;
}

} // namespace sonqua
