#pragma once

#include <string>
#include <type_traits>
#include <variant>

#include "Core/Dictation/DictationState.h"
#include "Core/Speech/SpeechEngine.h"

namespace tamsel::app {

// What the practice step shows, derived from the dictation, the speech readiness and whether a practice
// result exists. Equal when case and payload are equal.
class OnboardingPracticePhase {
public:
    // Speech model files are downloading; the fraction done, 0 to 1.
    struct Downloading {
        double progress = 0;
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    // The current dictation failed with this message.
    struct DictationFailed {
        std::string message;
        friend bool operator==(const DictationFailed&, const DictationFailed&) = default;
    };
    // Speech is ready and nothing has been dictated yet.
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    // Speech models are missing or being loaded.
    struct Warming {
        friend bool operator==(const Warming&, const Warming&) = default;
    };
    struct SpeechFailed {
        friend bool operator==(const SpeechFailed&, const SpeechFailed&) = default;
    };
    struct Listening {
        friend bool operator==(const Listening&, const Listening&) = default;
    };
    struct Transcribing {
        friend bool operator==(const Transcribing&, const Transcribing&) = default;
    };
    // Speech is ready and a practice result exists.
    struct Success {
        friend bool operator==(const Success&, const Success&) = default;
    };
    using Value = std::variant<Downloading, DictationFailed, Ready, Warming, SpeechFailed, Listening,
                               Transcribing, Success>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> OnboardingPracticePhase(Case value)
        : value_(std::move(value)) {}

    // The dictation decides while it listens, transcribes or failed; otherwise the speech readiness.
    static OnboardingPracticePhase derive(const DictationState& dictation, const SpeechReadiness& speech,
                                          bool hasResult);

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }
    template <class T> bool is() const { return std::holds_alternative<T>(value_); }
    // Downloading, warming or speech failed: speech is not there yet.
    bool isPreparing() const;

    friend bool operator==(const OnboardingPracticePhase&, const OnboardingPracticePhase&) = default;

private:
    Value value_;
};

} // namespace tamsel::app
