#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace tamsel {

// How far the recognizer's preparation has come.
class SpeechReadiness {
public:
    struct Missing {
        friend bool operator==(const Missing&, const Missing&) = default;
    };
    // Model files are being examined and fetched; the fraction of the download, 0 to 1.
    struct Downloading {
        double fraction = 0;
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    // The files are present; the models are being loaded and warmed up.
    struct Warming {
        friend bool operator==(const Warming&, const Warming&) = default;
    };
    struct Ready {
        // Why the full-precision setting's graphs could not be had, where it asked for them: the int8
        // set runs instead.
        std::optional<std::string> fullPrecisionUnavailable;
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    // The last preparation failed with this description.
    struct Failed {
        std::string message;
        // Whether the model's files could not be had; false where they are there but cannot run (the
        // model runtime cannot be opened, say). Not part of the keyed form.
        bool downloadFailed = true;
        // Where the hub answered that it does not serve the model, how long until it is asked again by
        // itself (no network change or wake asks sooner). Not part of the keyed form.
        std::optional<std::chrono::seconds> asksAgainIn;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using Value = std::variant<Missing, Downloading, Warming, Ready, Failed>;

    SpeechReadiness() : value_(Missing{}) {}
    template <typename Case>
    requires std::is_constructible_v<Value, Case> SpeechReadiness(Case value) : value_(std::move(value)) {}

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }
    // "missing", "downloading", ...: the key of the encoded form.
    std::string_view caseName() const;

    friend bool operator==(const SpeechReadiness&, const SpeechReadiness&) = default;

private:
    Value value_;
};

// The keyed form: {"downloading":{"_0":0.4}}, {"ready":{}}. Reading an object with none or several
// of the case keys throws DecodingError("Invalid number of keys found, expected one.").
void to_json(nlohmann::ordered_json& json, const SpeechReadiness& readiness);
void from_json(const nlohmann::json& json, SpeechReadiness& readiness);

} // namespace tamsel
