#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Core/Cloud/AskRoundWire.h"
#include "Core/Cloud/AskSearch.h"

// The request and reply bodies only the cloud client reads or writes. Requests keep their keys in
// the order of the fields and leave absent optionals out; replies are read strictly: a required key
// that is missing, null or of another type fails the reply, so does an optional of another type, and
// unknown keys are ignored.
namespace tamsel {

// Body of "/v1/clean".
struct CleanRequestBody {
    std::string text;
    std::optional<std::string> bundleId;
    std::optional<std::string> domain;
    // An empty list is sent as []; only an absent one is left out.
    std::optional<std::vector<std::string>> vocabulary;
    std::optional<std::string> context;
};

// One transcript turn of "/v1/enhance".
struct SegmentWire {
    // "you" or "others".
    std::string channel;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string text;
    // Counted from 0; left out when the turn has none.
    std::optional<std::int64_t> speaker;
};

// Body of "/v1/enhance".
struct EnhanceRequestBody {
    std::vector<SegmentWire> segments;
    std::string notes;
    std::vector<std::string> attendees;
};

// Body of "/v1/ask".
struct AskRequestBody {
    std::string question;
    std::string now;
    std::int64_t round = 1;
    // Sent as [] in the first round, never left out.
    std::vector<AskRoundWire> searches;
};

// Reply of "/v1/clean"; its timing comes from the Server-Timing header.
struct CleanResponse {
    std::string text;
};

// Reply of "/v1/enhance".
struct EnhanceResponse {
    std::string markdown;
    std::optional<std::string> title;
};

// Reply of "/v1/ask" and "/v1/chat".
struct AskReplyWire {
    std::optional<std::vector<AskSearch>> searches;
    std::optional<std::string> answer;
};

void to_json(nlohmann::ordered_json& json, const CleanRequestBody& body);
void to_json(nlohmann::ordered_json& json, const SegmentWire& segment);
void to_json(nlohmann::ordered_json& json, const EnhanceRequestBody& body);
void to_json(nlohmann::ordered_json& json, const AskRequestBody& body);

// Each throws DecodingError when the reply breaks its form.
void from_json(const nlohmann::json& json, CleanResponse& reply);
void from_json(const nlohmann::json& json, EnhanceResponse& reply);
void from_json(const nlohmann::json& json, AskReplyWire& reply);

} // namespace tamsel
