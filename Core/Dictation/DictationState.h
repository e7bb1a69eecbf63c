#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// What the dictation controller is busy with after capture: on-device recognition or the cloud cleanup.
class WorkStage {
public:
    enum class Case { speech, enhancing };
    using enum Case;

    constexpr WorkStage(Case value) : value_(value) {}
    static std::optional<WorkStage> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(WorkStage, WorkStage) = default;

private:
    Case value_;
};

// The two buttons the indicator shows during a hands-free dictation.
class HandsFreeAction {
public:
    enum class Case { finish, cancel };
    using enum Case;

    constexpr HandsFreeAction(Case value) : value_(value) {}
    static std::optional<HandsFreeAction> fromRawValue(std::string_view rawValue);

    constexpr Case value() const { return value_; }
    std::string_view rawValue() const;

    friend constexpr bool operator==(HandsFreeAction, HandsFreeAction) = default;

private:
    Case value_;
};

// The state the dictation controller publishes to the indicator, the menu-bar item and onboarding.
class DictationState {
public:
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    // Capturing speech. `level` is the dB of the last chunk, -160 when silent or before the first one;
    // levels compare as exact float values.
    struct Listening {
        float level = -160;
        bool handsFree = false;
        friend bool operator==(const Listening&, const Listening&) = default;
    };
    struct Transcribing {
        WorkStage stage = WorkStage::speech;
        friend bool operator==(const Transcribing&, const Transcribing&) = default;
    };
    // The text was pasted: how many characters, and the caption shown with it.
    struct Pasted {
        std::int64_t chars = 0;
        std::optional<std::string> caption;
        friend bool operator==(const Pasted&, const Pasted&) = default;
    };
    // The text was only put on the clipboard.
    struct Copied {
        std::int64_t chars = 0;
        // Why they could not be typed, where the desktop's keyboard told.
        std::optional<std::string> reason;
        friend bool operator==(const Copied&, const Copied&) = default;
    };
    // A dictation could not start or failed; the message is shown to the user.
    struct Failed {
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    // A dictation was discarded with undo offered.
    struct Cancelled {
        friend bool operator==(const Cancelled&, const Cancelled&) = default;
    };
    using Value = std::variant<Idle, Listening, Transcribing, Pasted, Copied, Failed, Cancelled>;

    DictationState() : value_(Idle{}) {}
    template <typename Case>
    requires std::is_constructible_v<Value, Case> DictationState(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    // "idle", "listening", ...: the key of its encoded form.
    std::string_view caseName() const;
    // The case with its payload, for the log ("listening(level: -42.5, handsFree: true)"). A caption
    // is told only by its presence.
    std::string description() const;

    friend bool operator==(const DictationState&, const DictationState&) = default;

private:
    Value value_;
};

// The keyed form: an object with exactly one key, the case name, holding an object of the payload under
// its labels ({"failed":{"_0":"No speech"}}; "caption" omitted when absent). Reading one with no key or
// several throws DecodingError("Invalid number of keys found, expected one.").
void to_json(nlohmann::ordered_json& json, const DictationState& state);
void from_json(const nlohmann::json& json, DictationState& state);
void to_json(nlohmann::ordered_json& json, WorkStage stage);
void from_json(const nlohmann::json& json, WorkStage& stage);
void to_json(nlohmann::ordered_json& json, HandsFreeAction action);
void from_json(const nlohmann::json& json, HandsFreeAction& action);

} // namespace tamsel
