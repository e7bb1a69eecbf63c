/*
 * Picks the single indicator row from the application state, and gives each row its kind, captions
 * and notch eligibility. PillRow::current tries a recording meeting, then an offer, and only then
 * hands over to FallbackRow::current, which walks a fixed priority list. In both, the first match
 * returns, so the order of the checks is the priority, and moving one changes what the user sees.
 * Nothing is stored between calls; a row carries copies of the values it was built from. Kinds are
 * matched to their text by position in one table.
 */
#include "TamselVoice/State/Indicator/PillRow.h"

#include <array>

#include "TamselVoice/State/DownloadPercent.h"
#include "TamselVoice/State/VoiceActivityReadiness.h"

namespace tamsel::app {
namespace {

// Must follow the order of PillRow::Kind::Case, one name per enumerator, since both conversions go
// by index. Index 3, for example, pairs dictationListening with "listen". An enumerator inserted
// without its name here would shift every later kind to the wrong text.
constexpr std::array<std::string_view, 16> pillRowKindNames{
    "meeting", "offer",  "processing", "listen",     "transcribe", "pasted",  "copied",     "cancelled",
    "caption", "failed", "notice",     "permission", "download",   "warming", "speechFail", "vadFail"};

// The status a recording meeting's row carries; the dictation's outcome comes first, and a pasted
// dictation's caption decides even when it is absent.
std::optional<std::string> meetingRowStatus(const AppState& state, const DictationState& dictation) {
    if (const auto* failed = dictation.get<DictationState::Failed>()) {
        return failed->message;
    }
    if (dictation.get<DictationState::Copied>()) {
        return "Copied";
    }
    if (dictation.get<DictationState::Cancelled>()) {
        return "Cancelled";
    }
    // A pasted dictation without a caption returns an empty status here, so a meeting error or
    // notice stays hidden while that state lasts.
    if (const auto* pasted = dictation.get<DictationState::Pasted>()) {
        return pasted->caption;
    }
    // Reached only when the dictation is in none of the four states above; the meeting error then
    // outranks the notice.
    if (const auto& error = state.meetingError.get()) {
        return error;
    }
    return state.notice.get();
}

// The kind of each fallback row; a dictation in progress by its state, any state but listening and
// transcribing counting as pasted.
using RowKind = PillRow::Kind;
RowKind fallbackRowKind(const FallbackRow::DictationActive& row) {
    if (row.state.get<DictationState::Listening>()) {
        return RowKind::Case::dictationListening;
    }
    if (row.state.get<DictationState::Transcribing>()) {
        return RowKind::Case::dictationTranscribing;
    }
    // FallbackRow::current puts only listening, transcribing and uncaptioned pasted states in this
    // row, so for its rows the remainder is pasted.
    return RowKind::Case::dictationPasted;
}
// The overloads from here on go by type alone. std::visit in PillRow::kind() needs one for each
// alternative of FallbackRow::Value, so a new alternative without an overload fails to compile.
RowKind fallbackRowKind(const FallbackRow::DictationCaption&) {
    return RowKind::Case::dictationCaption;
}
RowKind fallbackRowKind(const FallbackRow::DictationFailed&) {
    return RowKind::Case::dictationFailed;
}
RowKind fallbackRowKind(const FallbackRow::Notice&) {
    return RowKind::Case::notice;
}
RowKind fallbackRowKind(const FallbackRow::PermissionMissing&) {
    return RowKind::Case::permissionMissing;
}
RowKind fallbackRowKind(const FallbackRow::SpeechDownloading&) {
    return RowKind::Case::speechDownloading;
}
RowKind fallbackRowKind(const FallbackRow::SpeechFailed&) {
    return RowKind::Case::speechFailed;
}
RowKind fallbackRowKind(const FallbackRow::MeetingProcessing&) {
    return RowKind::Case::meetingProcessing;
}
RowKind fallbackRowKind(const FallbackRow::DictationCopied&) {
    return RowKind::Case::dictationCopied;
}
RowKind fallbackRowKind(const FallbackRow::DictationCancelled&) {
    return RowKind::Case::dictationCancelled;
}
RowKind fallbackRowKind(const FallbackRow::SpeechWarming&) {
    return RowKind::Case::speechWarming;
}
RowKind fallbackRowKind(const FallbackRow::VoiceActivityUnavailable&) {
    return RowKind::Case::voiceActivityUnavailable;
}

} // namespace

// Accepts the table's text only: "listen" gives dictationListening, while the enumerator's own
// name "dictationListening" gives none.
std::optional<PillRow::Kind> PillRow::Kind::fromRawValue(std::string_view rawValue) {
    for (std::size_t index = 0; index < pillRowKindNames.size(); ++index) {
        if (pillRowKindNames[index] == rawValue) {
            return Kind(static_cast<Case>(index));
        }
    }
    return std::nullopt;
}

std::string_view PillRow::Kind::rawValue() const {
    return pillRowKindNames[static_cast<std::size_t>(value_)];
}

std::string FallbackRow::SpeechFailed::caption() const {
    // With no cause to append, a complete sentence replaces the prefix used below.
    if (message.empty()) {
        return "Speech model didn't download. Trying again when you're online.";
    }
    // The files are there when the runtime that runs them is what failed.
    return (downloadFailed ? "Speech model didn't download. " : "Speech couldn't start. ") + message;
}

std::string FallbackRow::VoiceActivityUnavailable::caption() const {
    return std::string(meetingsWithoutVoiceActivity) + " " + cause;
}

std::optional<FallbackRow> FallbackRow::current(const AppState& state) {
    const std::optional<NotepadContent> notepad = state.notepad();
    const auto& meetingError = state.meetingError.get();
    // A meeting error outranks everything else in this function, unless a notepad with a recording
    // case is open; then it is passed over and the later checks decide.
    if ((!notepad || !notepad->recordingCase()) && meetingError) {
        return PermissionMissing{*meetingError};
    }
    const auto& activeMeeting = state.activeMeeting.get();
    // Also needs the notepad closed. It comes before the dictation checks, so while it holds, a
    // dictation gets no row of its own.
    if (!notepad && activeMeeting && activeMeeting->state == Meeting::State::processing) {
        return MeetingProcessing{};
    }
    const DictationState& dictation = state.dictation.get();
    const auto* pasted = dictation.get<DictationState::Pasted>();
    // Must precede the next check, which accepts any pasted state: swapped, a caption would never
    // reach its own row.
    if (pasted && pasted->caption) {
        return DictationCaption{*pasted->caption};
    }
    if (pasted || dictation.get<DictationState::Listening>() ||
        dictation.get<DictationState::Transcribing>()) {
        // The whole state goes into the row, so rows holding different dictation states compare
        // unequal.
        return DictationActive{dictation};
    }
    if (const auto* copied = dictation.get<DictationState::Copied>()) {
        return DictationCopied{copied->reason};
    }
    if (const auto* failed = dictation.get<DictationState::Failed>()) {
        return DictationFailed{failed->message};
    }
    if (dictation.get<DictationState::Cancelled>()) {
        return DictationCancelled{};
    }
    // Seen only once no dictation state above applies; it still hides the speech model's progress
    // and failures below.
    if (const auto& notice = state.notice.get()) {
        return Notice{*notice};
    }
    const SpeechReadiness& speech = state.speech.get();
    if (const auto* downloading = speech.get<SpeechReadiness::Downloading>()) {
        // The fraction becomes a whole percent, so two fractions that give the same percent
        // produce equal rows.
        return SpeechDownloading{downloadPercent(downloading->fraction)};
    }
    if (const auto* failed = speech.get<SpeechReadiness::Failed>()) {
        return SpeechFailed{failed->message, failed->downloadFailed};
    }
    if (speech.get<SpeechReadiness::Warming>()) {
        return SpeechWarming{};
    }
    // Last in line: a missing voice-activity model shows only when speech is not downloading,
    // failed or warming.
    if (const auto& cause = state.voiceActivityModel.get().unavailable) {
        return VoiceActivityUnavailable{*cause};
    }
    return std::nullopt;
}

std::optional<PillRow> PillRow::current(const AppState& state) {
    const auto& activeMeeting = state.activeMeeting.get();
    const std::optional<NotepadContent> notepad = state.notepad();
    // With a notepad open, a recording meeting gets no meeting row, and the offer and fallback
    // rows are tried instead.
    if (activeMeeting && activeMeeting->state == Meeting::State::recording && !notepad) {
        const DictationState& dictation = state.dictation.get();
        return MeetingRecording{activeMeeting->startedAt, dictation, state.meetingMicOnly.get(),
                                meetingRowStatus(state, dictation)};
    }
    // An offer hides every fallback row, including the one for a meeting error, so the error
    // travels along as the offer's status. An offer without an event leaves the title empty.
    if (const auto& offer = state.offer.get()) {
        std::optional<std::string> title;
        if (offer->event) {
            title = offer->event->title;
        }
        return Offer{title, state.meetingError.get()};
    }
    if (auto fallback = FallbackRow::current(state)) {
        return PillRow(std::move(*fallback));
    }
    return std::nullopt;
}

PillRow::Kind PillRow::kind() const {
    if (get<MeetingRecording>()) {
        return Kind::meetingRecording;
    }
    if (get<Offer>()) {
        return Kind::offer;
    }
    // Value has three alternatives and two are ruled out above, so std::get finds the FallbackRow.
    return std::visit([](const auto& row) { return fallbackRowKind(row); },
                      std::get<FallbackRow>(value_).value());
}

bool PillRow::supportsNotch(const std::optional<ActiveMeeting>& activeMeeting) const {
    // The meeting's state does not matter: one that is still processing rules out the notch just
    // as a recording one does.
    if (activeMeeting) {
        return false;
    }
    const auto* fallback = get<FallbackRow>();
    const auto* active = fallback == nullptr ? nullptr : fallback->get<FallbackRow::DictationActive>();
    if (active == nullptr) {
        return false;
    }
    // FallbackRow::current gives captioned pastes another row type, but a DictationActive row
    // built elsewhere could hold one, and it is refused here.
    if (const auto* pasted = active->state.get<DictationState::Pasted>()) {
        return !pasted->caption;
    }
    return active->state.get<DictationState::Listening>() ||
           active->state.get<DictationState::Transcribing>();
}

} // namespace tamsel::app
