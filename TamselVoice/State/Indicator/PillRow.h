#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "Core/Dictation/DictationState.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/ActiveMeeting.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// The indicator rows that are not about a meeting.
class FallbackRow {
public:
    // A dictation in progress: listening, transcribing, or pasted without a caption.
    struct DictationActive {
        DictationState state;
        friend bool operator==(const DictationActive&, const DictationActive&) = default;
    };
    struct DictationCaption {
        std::string caption;
        friend bool operator==(const DictationCaption&, const DictationCaption&) = default;
    };
    struct DictationFailed {
        std::string message;
        friend bool operator==(const DictationFailed&, const DictationFailed&) = default;
    };
    struct Notice {
        std::string text;
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    // The meeting's problem: a missing permission or a capture failure.
    struct PermissionMissing {
        std::string text;
        friend bool operator==(const PermissionMissing&, const PermissionMissing&) = default;
    };
    struct SpeechDownloading {
        int percent = 0;
        friend bool operator==(const SpeechDownloading&, const SpeechDownloading&) = default;
    };
    // The readiness's failure, as the engine says it.
    struct SpeechFailed {
        std::string message;
        bool downloadFailed = true;
        // What the row says: what happened to the model, then the cause where the engine knows it, in place
        // of blaming the network for everything.
        std::string caption() const;
        friend bool operator==(const SpeechFailed&, const SpeechFailed&) = default;
    };
    // Speech is ready, but the voice-activity model that meeting transcripts need cannot be had.
    struct VoiceActivityUnavailable {
        std::string cause;
        // What it means for the user, then why.
        std::string caption() const;
        friend bool operator==(const VoiceActivityUnavailable&, const VoiceActivityUnavailable&) = default;
    };
    struct MeetingProcessing {
        friend bool operator==(const MeetingProcessing&, const MeetingProcessing&) = default;
    };
    struct DictationCopied {
        // Why the words could not be typed, where the desktop told.
        std::optional<std::string> reason;
        friend bool operator==(const DictationCopied&, const DictationCopied&) = default;
    };
    struct DictationCancelled {
        friend bool operator==(const DictationCancelled&, const DictationCancelled&) = default;
    };
    struct SpeechWarming {
        friend bool operator==(const SpeechWarming&, const SpeechWarming&) = default;
    };
    using Value = std::variant<DictationActive, DictationCaption, DictationFailed, Notice, PermissionMissing,
                               SpeechDownloading, SpeechFailed, MeetingProcessing, DictationCopied,
                               DictationCancelled, SpeechWarming, VoiceActivityUnavailable>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> FallbackRow(Case value) : value_(std::move(value)) {}

    // The row the state calls for when no meeting row applies; none when nothing is to be shown.
    static std::optional<FallbackRow> current(const AppState& state);

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    friend bool operator==(const FallbackRow&, const FallbackRow&) = default;

private:
    Value value_;
};

// The one row the floating indicator shows.
class PillRow {
public:
    // The row without its payload, for the lifecycle records, the log and the evidence. Several raw values
    // differ from the case names.
    class Kind {
    public:
        enum class Case {
            meetingRecording,
            offer,
            meetingProcessing,
            dictationListening,
            dictationTranscribing,
            dictationPasted,
            dictationCopied,
            dictationCancelled,
            dictationCaption,
            dictationFailed,
            notice,
            permissionMissing,
            speechDownloading,
            speechWarming,
            speechFailed,
            voiceActivityUnavailable,
        };
        using enum Case;

        constexpr Kind(Case value) : value_(value) {}
        static std::optional<Kind> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Kind, Kind) = default;

    private:
        Case value_;
    };

    struct MeetingRecording {
        platform::Date startedAt;
        // The dictation running on top of the meeting.
        DictationState dictation;
        std::optional<AppState::MicOnly> micOnly;
        std::optional<std::string> status;
        friend bool operator==(const MeetingRecording&, const MeetingRecording&) = default;
    };
    struct Offer {
        std::optional<std::string> eventTitle;
        std::optional<std::string> status;
        friend bool operator==(const Offer&, const Offer&) = default;
    };
    using Value = std::variant<MeetingRecording, Offer, FallbackRow>;

    template <typename Case>
    requires std::is_constructible_v<Value, Case> PillRow(Case value) : value_(std::move(value)) {}

    // The row the state calls for, or none (the indicator hides). Reads, through the state's observation,
    // the active meeting, notepad, offer, meeting error, notice, dictation, microphone-only flag and speech
    // readiness. Main thread only.
    static std::optional<PillRow> current(const AppState& state);

    Kind kind() const;
    // Whether the notch indicator may draw this row: only a dictation in progress outside a meeting.
    bool supportsNotch(const std::optional<ActiveMeeting>& activeMeeting) const;

    const Value& value() const { return value_; }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    friend bool operator==(const PillRow&, const PillRow&) = default;

private:
    Value value_;
};

} // namespace tamsel::app
