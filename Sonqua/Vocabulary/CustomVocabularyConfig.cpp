#include "Sonqua/Vocabulary/CustomVocabularyConfig.h"

#include <nlohmann/json.hpp>

#include "Sonqua/Vocabulary/Internal/VocabularyJSONFields.h"

namespace sonqua {

void to_json(nlohmann::ordered_json& json, const CustomVocabularyConfig& config) {
    using VocabularyJSONFields::writeIfPresent;
    json = nlohmann::ordered_json::object();
    writeIfPresent(json, "alpha", config.alpha);
    json["terms"] = config.terms;
    writeIfPresent(json, "minCtcScore", config.minCtcScore);
    writeIfPresent(json, "minSimilarity", config.minSimilarity);
    writeIfPresent(json, "minCombinedConfidence", config.minCombinedConfidence);
    writeIfPresent(json, "minTermLength", config.minTermLength);
}

CustomVocabularyConfig customVocabularyConfigFromJSON(const nlohmann::ordered_json& json) {
    using namespace VocabularyJSONFields;
    CustomVocabularyConfig config;
    config.alpha = optionalFloat(json, "alpha");
    const nlohmann::ordered_json& terms = json.at("terms");
    if (!terms.is_array()) {
        throw nlohmann::ordered_json::type_error::create(302, "\"terms\" is not an array", &terms);
    }
    for (const nlohmann::ordered_json& term : terms) {
        config.terms.push_back(customVocabularyTermFromJSON(term));
    }
    config.minCtcScore = optionalFloat(json, "minCtcScore");
    config.minSimilarity = optionalFloat(json, "minSimilarity");
    config.minCombinedConfidence = optionalFloat(json, "minCombinedConfidence");
    config.minTermLength = optionalInteger(json, "minTermLength");
    return config;
}

} // namespace sonqua
