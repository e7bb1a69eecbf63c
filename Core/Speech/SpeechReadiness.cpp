/*
 * Writes a readiness as a JSON object with one key, the case name, whose value is an object
 * holding any data under "_0", and reads it back. Both directions share one table of names,
 * indexed by the variant's position when writing and searched when reading. Only the fraction and
 * the failure message survive the round trip; the other fields of Ready and Failed come back at
 * their defaults.
 */
#include "Core/Speech/SpeechReadiness.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"

namespace tamsel {

namespace {

// In the order of SpeechReadiness::Value.
constexpr std::array<std::string_view, 5> readinessCaseNames{"missing", "downloading", "warming", "ready",
                                                             "failed"};

const nlohmann::json& readinessPayload(const nlohmann::json& payload, std::string_view caseName) {
    // Cases without data need an object as well: {"ready":null} throws.
    if (!payload.is_object()) {
        throw DecodingError("\"" + std::string(caseName) + "\" is not an object");
    }
    return payload;
}

double requireFraction(const nlohmann::json& fields) {
    const nlohmann::json& value = json_fields::require(fields, "_0");
    // An integer such as 1 passes and becomes a double; the range is not checked here.
    if (!value.is_number()) {
        throw DecodingError("\"_0\" is not a number");
    }
    return value.get<double>();
}

SpeechReadiness decodedReadiness(std::string_view caseName, const nlohmann::json& payload) {
    const nlohmann::json& fields = readinessPayload(payload, caseName);
    if (caseName == "missing") {
        return SpeechReadiness::Missing{};
    }
    if (caseName == "downloading") {
        return SpeechReadiness::Downloading{requireFraction(fields)};
    }
    if (caseName == "warming") {
        return SpeechReadiness::Warming{};
    }
    if (caseName == "ready") {
        return SpeechReadiness::Ready{};
    }
    // Only "failed" is left, as from_json passes a name from the table. A case added there needs
    // its own branch above.
    return SpeechReadiness::Failed{json_fields::requireString(fields, "_0")};
}

} // namespace

std::string_view SpeechReadiness::caseName() const {
    return readinessCaseNames[value_.index()];
}

void to_json(nlohmann::ordered_json& json, const SpeechReadiness& readiness) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    if (const auto* downloading = readiness.get<SpeechReadiness::Downloading>()) {
        payload["_0"] = downloading->fraction;
    } else if (const auto* failed = readiness.get<SpeechReadiness::Failed>()) {
        payload["_0"] = failed->message;
    }
    json = nlohmann::ordered_json::object();
    json[std::string(readiness.caseName())] = std::move(payload);
}

// Members that name no case are ignored; exactly one case name must be there.
void from_json(const nlohmann::json& json, SpeechReadiness& readiness) {
    if (!json.is_object()) {
        throw DecodingError("a readiness is an object");
    }
    std::optional<std::string_view> found;
    // Goes through the whole table rather than stopping at the first match, so that a second case
    // key is noticed: {"ready":{},"warming":{}} throws.
    for (std::string_view name : readinessCaseNames) {
        if (json.contains(name)) {
            if (found) {
                throw DecodingError("Invalid number of keys found, expected one.");
            }
            found = name;
        }
    }
    if (!found) {
        throw DecodingError("Invalid number of keys found, expected one.");
    }
    // Assigned only after decoding has succeeded, so a throw leaves the caller's value as it was.
    readiness = decodedReadiness(*found, json.at(std::string(*found)));
}

} // namespace tamsel
