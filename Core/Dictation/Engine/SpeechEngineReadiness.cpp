/*
 * Converts the engine's readiness states to and from JSON. A Readiness becomes an object with one
 * member named after its case, whose value is an object that holds the case's own value under
 * "_0", as in {"downloading":{"_0":0.25}}; a VocabularyReadiness is a plain string. Encoding takes
 * the name from caseName(), which indexes a table by the variant's position. Decoding searches the
 * object for the same names and hands the payload found to decodedReadiness(); a malformed
 * readiness ends in a DecodingError.
 */
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "Core/Dictation/Engine/SpeechEngine.h"
#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

// In the order of SpeechEngine::Readiness::Value.
constexpr std::array<std::string_view, 5> readinessCaseNames{"missing", "downloading", "warming", "ready",
                                                             "failed"};

// Both directions read this one table, so a case added to the enum needs a row here to be written
// and read back.
constexpr std::array<std::pair<SpeechEngine::VocabularyReadiness::Case, std::string_view>, 5>
    vocabularyReadinessNames{{
        {SpeechEngine::VocabularyReadiness::disabled, "disabled"},
        {SpeechEngine::VocabularyReadiness::loadingModel, "loadingModel"},
        {SpeechEngine::VocabularyReadiness::loadingSession, "loadingSession"},
        {SpeechEngine::VocabularyReadiness::ready, "ready"},
        {SpeechEngine::VocabularyReadiness::failed, "failed"},
    }};

// Checked for cases without a value too: {"ready":{}} passes, {"ready":null} throws. The reference
// returned is the caller's own payload, not a copy.
const nlohmann::json& readinessPayload(const nlohmann::json& payload, std::string_view caseName) {
    if (!payload.is_object()) {
        throw DecodingError("\"" + std::string(caseName) + "\" is not an object");
    }
    return payload;
}

double requireFraction(const nlohmann::json& fields) {
    const nlohmann::json& value = json_fields::require(fields, "_0");
    // Integers count as numbers: {"_0":1} gives 1.0, while {"_0":"1"} throws.
    if (!value.is_number()) {
        throw DecodingError("\"_0\" is not a number");
    }
    return value.get<double>();
}

SpeechEngine::Readiness decodedReadiness(std::string_view caseName, const nlohmann::json& payload) {
    const nlohmann::json& fields = readinessPayload(payload, caseName);
    if (caseName == "missing") {
        return SpeechEngine::Readiness::Missing{};
    }
    if (caseName == "downloading") {
        return SpeechEngine::Readiness::Downloading{requireFraction(fields)};
    }
    if (caseName == "warming") {
        return SpeechEngine::Readiness::Warming{};
    }
    if (caseName == "ready") {
        return SpeechEngine::Readiness::Ready{};
    }
    // No test for "failed" is needed, because from_json passes a name from readinessCaseNames and
    // the other four have returned by now. A sixth case needs its own branch above, or it would be
    // decoded as a failure.
    return SpeechEngine::Readiness::Failed{json_fields::requireString(fields, "_0")};
}

} // namespace

std::string_view SpeechEngine::Readiness::caseName() const {
    // The position in the variant picks the name, so index 1 gives "downloading". Reordering the
    // variant without the table would write wrong names.
    return readinessCaseNames[value_.index()];
}

std::optional<SpeechEngine::VocabularyReadiness>
SpeechEngine::VocabularyReadiness::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<VocabularyReadiness>(vocabularyReadinessNames, rawValue);
}

std::string_view SpeechEngine::VocabularyReadiness::rawValue() const {
    return platform::raw_values::nameOf(vocabularyReadinessNames, value_);
}

void to_json(nlohmann::ordered_json& json, const SpeechEngine::Readiness& readiness) {
    // Stays an empty object for missing, warming and ready, which gives {"ready":{}}.
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    if (const auto* downloading = readiness.get<SpeechEngine::Readiness::Downloading>()) {
        payload["_0"] = downloading->fraction;
    } else if (const auto* failed = readiness.get<SpeechEngine::Readiness::Failed>()) {
        payload["_0"] = failed->message;
    }
    json = nlohmann::ordered_json::object();
    json[std::string(readiness.caseName())] = std::move(payload);
}

// Members that name no case are ignored; exactly one case name must be there.
void from_json(const nlohmann::json& json, SpeechEngine::Readiness& readiness) {
    if (!json.is_object()) {
        throw DecodingError("a readiness is an object");
    }
    std::optional<std::string_view> found;
    for (std::string_view name : readinessCaseNames) {
        if (json.contains(name)) {
            // With {"ready":{},"failed":{"_0":"x"}} the walk finds "ready" first and throws on
            // reaching "failed".
            if (found) {
                throw DecodingError("Invalid number of keys found, expected one.");
            }
            found = name;
        }
    }
    if (!found) {
        throw DecodingError("Invalid number of keys found, expected one.");
    }
    // Assigned last, so a decoding that throws leaves the caller's value as it was.
    readiness = decodedReadiness(*found, json.at(std::string(*found)));
}

void to_json(nlohmann::ordered_json& json, SpeechEngine::VocabularyReadiness readiness) {
    json = readiness.rawValue();
}

void from_json(const nlohmann::json& json, SpeechEngine::VocabularyReadiness& readiness) {
    readiness = json_fields::rawValue<SpeechEngine::VocabularyReadiness>(json, "vocabulary readiness");
}

} // namespace tamsel
