/*
 * Writes transcription results to JSON, reads them back, and makes copies with rescored text.
 * Writing uses ordered_json so that keys keep field order. Reading fills a local object and moves
 * it into the target last, so a throw on a bad field leaves the target as it was.
 */
#include "Sonqua/Shared/Recognition/ASRResult.h"

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua {

using nlohmann::ordered_json;

// The term lists are replaced even when the arguments are empty optionals, which clears lists set
// by an earlier rescoring.
ASRResult ASRResult::withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                                   std::optional<std::vector<std::string>> applied) const {
    ASRResult copy = *this;
    copy.text = std::move(newText);
    copy.ctcDetectedTerms = std::move(detected);
    copy.ctcAppliedTerms = std::move(applied);
    return copy;
}

// A float 0.9 widened directly to double would be written as 0.8999999761581421, so confidence
// goes through shortestDouble first.
void to_json(ordered_json& json, const TokenTiming& timing) {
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
    decoded.token = JSONFields::required<std::string>(json, "token");
    decoded.tokenId = JSONFields::required<std::int64_t>(json, "tokenId");
    decoded.startTime = JSONFields::required<double>(json, "startTime");
    decoded.endTime = JSONFields::required<double>(json, "endTime");
    decoded.confidence = static_cast<float>(JSONFields::required<double>(json, "confidence"));
    timing = std::move(decoded);
}

void to_json(ordered_json& json, const ASRResult& result) {
    json = ordered_json{
        {"text", result.text},
        {"confidence", shortestDouble(result.confidence)},
        {"duration", result.duration},
        {"processingTime", result.processingTime},
    };
    if (result.tokenTimings) {
        // Each entry is written by the TokenTiming overload. A present but empty list is written
        // as [], so it stays distinct from an absent one.
        json["tokenTimings"] = *result.tokenTimings;
    }
    if (result.performanceMetrics) {
        // The metrics are converted through plain nlohmann::json, which sorts object keys, then
        // carried over as text. Their keys therefore come out alphabetically, while the outer
        // record keeps field order.
        json["performanceMetrics"] = ordered_json::parse(nlohmann::json(*result.performanceMetrics).dump());
    }
    if (result.ctcDetectedTerms) {
        json["ctcDetectedTerms"] = *result.ctcDetectedTerms;
    }
    if (result.ctcAppliedTerms) {
        json["ctcAppliedTerms"] = *result.ctcAppliedTerms;
    }
}

void from_json(const ordered_json& json, ASRResult& result) {
    ASRResult decoded;
    decoded.text = JSONFields::required<std::string>(json, "text");
    decoded.confidence = static_cast<float>(JSONFields::required<double>(json, "confidence"));
    decoded.duration = JSONFields::required<double>(json, "duration");
    decoded.processingTime = JSONFields::required<double>(json, "processingTime");
    if (const ordered_json* timings = JSONFields::optionalMember(json, "tokenTimings")) {
        // Each entry goes through the TokenTiming reader, so one bad timing fails the whole
        // result.
        decoded.tokenTimings = JSONFields::list(*timings, "tokenTimings").get<std::vector<TokenTiming>>();
    }
    if (const ordered_json* metrics = JSONFields::optionalMember(json, "performanceMetrics")) {
        // The same trip through text in reverse, because the metrics are read from plain json.
        decoded.performanceMetrics = nlohmann::json::parse(metrics->dump()).get<ASRPerformanceMetrics>();
    }
    decoded.ctcDetectedTerms = JSONFields::optional<std::vector<std::string>>(json, "ctcDetectedTerms");
    decoded.ctcAppliedTerms = JSONFields::optional<std::vector<std::string>>(json, "ctcAppliedTerms");
    result = std::move(decoded);
}

} // namespace sonqua
