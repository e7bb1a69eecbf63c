#include "Core/Dictation/DictationState.h"

#include <array>
#include <charconv>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Core/Model/DecodingError.h"
#include "Core/Model/JSONFields.h"
#include "Platform/Foundation/RawValues.h"

namespace tamsel {
namespace {

constexpr std::array<std::pair<WorkStage::Case, std::string_view>, 2> workStageNames{{
    {WorkStage::speech, "speech"},
    {WorkStage::enhancing, "enhancing"},
}};

constexpr std::array<std::pair<HandsFreeAction::Case, std::string_view>, 2> handsFreeActionNames{{
    {HandsFreeAction::finish, "finish"},
    {HandsFreeAction::cancel, "cancel"},
}};

// In the order of DictationState::Value.
constexpr std::array<std::string_view, 7> stateCaseNames{"idle",   "listening", "transcribing", "pasted",
                                                         "copied", "failed",    "cancelled"};

// The shortest decimal that reads back as the same float, so -42.1 is written as such and not as the
// double nearest to the float.
double jsonLevel(float level) {
    const std::string shortest = fmt::format("{}", level);
    double value = level;
    std::from_chars(shortest.data(), shortest.data() + shortest.size(), value);
    return value;
}

bool requireBoolean(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = json_fields::require(object, key);
    if (!value.is_boolean()) {
        throw DecodingError("\"" + std::string(key) + "\" is not a Boolean");
    }
    return value.get<bool>();
}

float requireLevel(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = json_fields::require(object, key);
    if (!value.is_number()) {
        throw DecodingError("\"" + std::string(key) + "\" is not a number");
    }
    return value.get<float>();
}

const nlohmann::json& payloadObject(const nlohmann::json& payload, std::string_view caseName) {
    if (!payload.is_object()) {
        throw DecodingError("\"" + std::string(caseName) + "\" is not an object");
    }
    return payload;
}

DictationState decodedState(std::string_view caseName, const nlohmann::json& payload) {
    const nlohmann::json& fields = payloadObject(payload, caseName);
    if (caseName == "idle") {
        return DictationState::Idle{};
    }
    if (caseName == "listening") {
        return DictationState::Listening{requireLevel(fields, "level"), requireBoolean(fields, "handsFree")};
    }
    if (caseName == "transcribing") {
        return DictationState::Transcribing{json_fields::requireRawValue<WorkStage>(fields, "stage")};
    }
    if (caseName == "pasted") {
        return DictationState::Pasted{json_fields::requireInteger(fields, "chars"),
                                      json_fields::optionalString(fields, "caption")};
    }
    if (caseName == "copied") {
        return DictationState::Copied{json_fields::requireInteger(fields, "chars"),
                                      json_fields::optionalString(fields, "reason")};
    }
    if (caseName == "failed") {
        return DictationState::Failed{json_fields::requireString(fields, "_0")};
    }
    if (caseName == "cancelled") {
        return DictationState::Cancelled{};
    }
    throw DecodingError("unknown dictation state \"" + std::string(caseName) + "\"");
}

} // namespace

std::optional<WorkStage> WorkStage::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<WorkStage>(workStageNames, rawValue);
}

std::string_view WorkStage::rawValue() const {
    return platform::raw_values::nameOf(workStageNames, value_);
}

std::optional<HandsFreeAction> HandsFreeAction::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<HandsFreeAction>(handsFreeActionNames, rawValue);
}

std::string_view HandsFreeAction::rawValue() const {
    return platform::raw_values::nameOf(handsFreeActionNames, value_);
}

std::string_view DictationState::caseName() const {
    return stateCaseNames[value_.index()];
}

std::string DictationState::description() const {
    if (const auto* listening = get<Listening>()) {
        return fmt::format("listening(level: {}, handsFree: {})", listening->level, listening->handsFree);
    }
    if (const auto* transcribing = get<Transcribing>()) {
        return fmt::format("transcribing(stage: {})", transcribing->stage.rawValue());
    }
    if (const auto* pasted = get<Pasted>()) {
        return fmt::format("pasted(chars: {}, caption: {})", pasted->chars,
                           pasted->caption ? "present" : "none");
    }
    if (const auto* copied = get<Copied>()) {
        return copied->reason
                   ? fmt::format("copied(chars: {}, reason: \"{}\")", copied->chars, *copied->reason)
                   : fmt::format("copied(chars: {})", copied->chars);
    }
    if (const auto* failed = get<Failed>()) {
        return fmt::format("failed(\"{}\")", failed->message);
    }
    return std::string(caseName());
}

void to_json(nlohmann::ordered_json& json, const DictationState& state) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    if (const auto* listening = state.get<DictationState::Listening>()) {
        payload["level"] = jsonLevel(listening->level);
        payload["handsFree"] = listening->handsFree;
    } else if (const auto* transcribing = state.get<DictationState::Transcribing>()) {
        payload["stage"] = transcribing->stage.rawValue();
    } else if (const auto* pasted = state.get<DictationState::Pasted>()) {
        payload["chars"] = pasted->chars;
        if (pasted->caption) {
            payload["caption"] = *pasted->caption;
        }
    } else if (const auto* copied = state.get<DictationState::Copied>()) {
        payload["chars"] = copied->chars;
        if (copied->reason) {
            payload["reason"] = *copied->reason;
        }
    } else if (const auto* failed = state.get<DictationState::Failed>()) {
        payload["_0"] = failed->message;
    }
    json = nlohmann::ordered_json::object();
    json[std::string(state.caseName())] = std::move(payload);
}

void from_json(const nlohmann::json& json, DictationState& state) {
    if (!json.is_object()) {
        throw DecodingError("a dictation state is an object");
    }
    if (json.size() != 1) {
        throw DecodingError("Invalid number of keys found, expected one.");
    }
    const auto only = json.begin();
    state = decodedState(only.key(), only.value());
}

void to_json(nlohmann::ordered_json& json, WorkStage stage) {
    json = stage.rawValue();
}

void from_json(const nlohmann::json& json, WorkStage& stage) {
    stage = json_fields::rawValue<WorkStage>(json, "stage");
}

void to_json(nlohmann::ordered_json& json, HandsFreeAction action) {
    json = action.rawValue();
}

void from_json(const nlohmann::json& json, HandsFreeAction& action) {
    action = json_fields::rawValue<HandsFreeAction>(json, "action");
}

} // namespace tamsel
