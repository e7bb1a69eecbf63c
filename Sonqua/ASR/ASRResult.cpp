/*
 * Converts recognition results and their token timings to JSON and back, and makes rescored copies
 * of a result. nlohmann::json finds the to_json and from_json overloads by argument-dependent
 * lookup, so a list of timings goes through the single-timing pair. Optional parts are left out
 * when writing, and on reading a missing key and a null both mean absent. Decoding fills a local
 * value first, so a throw leaves the caller's object as it was.
 */
#include "Sonqua/ASR/ASRResult.h"

#include <nlohmann/json.hpp>

#include "Sonqua/ASR/JsonFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua {

using nlohmann::ordered_json;

namespace {

// The contains test comes first because at() throws on a missing key.
bool present(const ordered_json& json, const char* key) {
    return json.contains(key) && !json.at(key).is_null();
}

std::vector<std::string> texts(const ordered_json& json, const char* key) {
    const auto& field = json.at(key);
    // Iterating a JSON scalar yields the scalar itself, so without this check "abc" would pass as
    // a one-element list.
    if (!field.is_array())
        throw ordered_json::type_error::create(302, std::string("\"") + key + "\" is not a list", &field);
    std::vector<std::string> result;
    for (const auto& element : field) {
        if (!element.is_string())
            throw ordered_json::type_error::create(302, std::string("\"") + key + "\" holds a non-string",
                                                   &element);
        result.push_back(element.get<std::string>());
    }
    return result;
}

} // namespace

// Replaces the text and both term lists; everything else is carried over unchanged. Passing
// nullopt clears a list instead of keeping the old one.
ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

void to_json(ordered_json& json, const TokenTiming& timing) {
    // A float confidence of 0.9 widened directly would be written as 0.8999999761581421, hence
    // shortestDouble.
    json = ordered_json{
        {"token", timing.token},
        {"tokenId", timing.tokenId},
        {"startTime", timing.startTime},
        {"endTime", timing.endTime},
        {"confidence", shortestDouble(timing.confidence)},
    };
}

void from_json(const ordered_json& json, TokenTiming& timing) {
    TokenTiming decoded;
    decoded.token = JsonFields::text(json, "token");
    decoded.tokenId = JsonFields::integer(json, "tokenId");
    decoded.startTime = JsonFields::number(json, "startTime");
    decoded.endTime = JsonFields::number(json, "endTime");
    decoded.confidence = static_cast<float>(JsonFields::number(json, "confidence"));
    timing = std::move(decoded);
}

void to_json(ordered_json& json, const ASRResult& result) {
    json = ordered_json{
        {"text", result.text},
        {"confidence", shortestDouble(result.confidence)},
        {"duration", result.duration},
        {"processingTime", result.processingTime},
    };
    if (result.tokenTimings)
        json["tokenTimings"] = *result.tokenTimings;
    // The metrics pass through text because they are converted with plain nlohmann::json, a
    // different type from ordered_json. Plain json sorts its keys, so these nested fields come out
    // alphabetically while the outer ones keep the order above.
    if (result.performanceMetrics)
        json["performanceMetrics"] = ordered_json::parse(nlohmann::json(*result.performanceMetrics).dump());
    if (result.ctcDetectedTerms)
        json["ctcDetectedTerms"] = *result.ctcDetectedTerms;
    if (result.ctcAppliedTerms)
        json["ctcAppliedTerms"] = *result.ctcAppliedTerms;
}

void from_json(const ordered_json& json, ASRResult& result) {
    ASRResult decoded;
    decoded.text = JsonFields::text(json, "text");
    decoded.confidence = static_cast<float>(JsonFields::number(json, "confidence"));
    decoded.duration = JsonFields::number(json, "duration");
    decoded.processingTime = JsonFields::number(json, "processingTime");
    if (present(json, "tokenTimings")) {
        const auto& field = json.at("tokenTimings");
        if (!field.is_array())
            throw ordered_json::type_error::create(302, "\"tokenTimings\" is not a list", &field);
        decoded.tokenTimings = field.get<std::vector<TokenTiming>>();
    }
    if (present(json, "performanceMetrics"))
        decoded.performanceMetrics =
            nlohmann::json::parse(json.at("performanceMetrics").dump()).get<ASRPerformanceMetrics>();
    if (present(json, "ctcDetectedTerms"))
        decoded.ctcDetectedTerms = texts(json, "ctcDetectedTerms");
    if (present(json, "ctcAppliedTerms"))
        decoded.ctcAppliedTerms = texts(json, "ctcAppliedTerms");
    result = std::move(decoded);
}

} // namespace sonqua
