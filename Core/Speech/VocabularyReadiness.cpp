/*
 * Converts a readiness to and from its string, with one table of names serving both directions,
 * and builds the JSON form on that string.
 */
#include "Core/Speech/VocabularyReadiness.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {

namespace {

// The size is spelled out, so a new case needs the count raised along with its row. These strings
// are also what to_json writes, so renaming one changes the JSON.
constexpr std::array<std::pair<VocabularyReadiness::Case, std::string_view>, 5> vocabularyReadinessNames{{
    {VocabularyReadiness::disabled, "disabled"},
    {VocabularyReadiness::loadingModel, "loadingModel"},
    {VocabularyReadiness::loadingSession, "loadingSession"},
    {VocabularyReadiness::ready, "ready"},
    {VocabularyReadiness::failed, "failed"},
}};

} // namespace

std::optional<VocabularyReadiness> VocabularyReadiness::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<VocabularyReadiness>(vocabularyReadinessNames, rawValue);
}

std::string_view VocabularyReadiness::rawValue() const {
    return platform::raw_values::nameOf(vocabularyReadinessNames, value_);
}

void to_json(nlohmann::ordered_json& json, VocabularyReadiness readiness) {
    json = readiness.rawValue();
}

void from_json(const nlohmann::json& json, VocabularyReadiness& readiness) {
    readiness = json_fields::rawValue<VocabularyReadiness>(json, "vocabulary readiness");
}

} // namespace tamsel
