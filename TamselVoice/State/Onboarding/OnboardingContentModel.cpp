/*
 * Turns the app state, the session and the window's answers into plain values for a view to draw,
 * and keeps no state of its own. The setup step is built from the shortcut road and the permission
 * snapshots, the practice step from practicePhase(), which merges dictation, speech and result
 * into one case so that texts and enabled flags agree. perform(), primaryAction() and tryLater()
 * work the other way: they pass a user's action on to the window object or to a settings pane.
 */
#include "TamselVoice/State/Onboarding/OnboardingContentModel.h"

#include <cmath>

#include "Platform/Audio/Permissions.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Onboarding/OnboardingWindow.h"
#include "TamselVoice/State/VoiceActivityReadiness.h"

namespace tamsel::app::OnboardingContentModel {

namespace {

bool inPractice(const OnboardingWindow& onboarding) {
    return onboarding.session.step.get() == OnboardingSession::Step::practice;
}

// The first row: the Accessibility trust the X11 tap needs, or how the desktop binds the shortcuts.
ChecklistItem shortcutItem(const OnboardingWindow& onboarding) {
    const ShortcutAccess& access = onboarding.state.shortcutAccess.get();
    // The kind stays accessibility on all three roads, and perform() looks at the road again to
    // choose the action. As filled in here the row is right for keyTap; the other roads overwrite
    // what differs.
    ChecklistItem item{ChecklistItem::Kind::accessibility,
                       onboarding.session.accessibilitySnapshot.get(),
                       "keyboard",
                       "Accessibility",
                       "To put your words into other apps.",
                       "Open Settings",
                       false};
    switch (access.road) {
    case platform::ShortcutRoad::keyTap:
        break;
    case platform::ShortcutRoad::portal:
        item.label = "Global Shortcuts";
        // An absent list and an empty one both leave the row not granted; it takes at least one
        // bound trigger.
        item.granted = access.triggers && !access.triggers->empty();
        if (item.granted) {
            item.reason = "Set by your desktop. " + access.boundTriggers();
        } else if (access.portalBoundNone()) {
            item.reason = std::string(ShortcutAccess::nothingBound) + "\n" + access.commandInstructions();
        } else {
            item.reason = "To start a dictation from any app.";
        }
        // Only GNOME and KDE have a settings app that lists what the portal bound.
        if (access.family != platform::DesktopFamily::gnome &&
            access.family != platform::DesktopFamily::kde) {
            item.actionLabel.clear();
        }
        break;
    case platform::ShortcutRoad::command:
        // Nothing to grant and no setting to open: the desktop's own settings run the command.
        item.label = "Shortcut";
        // Overwrites the accessibility snapshot put in above, which says nothing about a shortcut
        // on this road.
        item.granted = false;
        item.reason = std::string(ShortcutAccess::noShortcutForApps) + "\n" + access.commandInstructions();
        item.actionLabel.clear();
        break;
    }
    return item;
}

// GNOME's remote desktop prompt, which the app raises at its launch in a Wayland session, shows over the
// welcome: the line says what it is for and how to answer it.
constexpr const char* gnomeDialogLine =
    "GNOME asks now, in its Remote desktop dialog, to let Tamsel type your words into other apps: tick "
    "\u201cAllow remote interaction\u201d, then Share.";

// Tells from the desktop and the road alone, not from whether the dialog is open, so header() also
// looks at the refusal text to choose its line.
bool asksInGnomesDialog(const ShortcutAccess& access) {
    return access.family == platform::DesktopFamily::gnome && access.road != platform::ShortcutRoad::keyTap;
}

// The one test of the shortcut side of setup, shared by setupStatus() and footer(), so the line
// and the Continue button cannot disagree about it. continueSetup() makes the same call after a
// fresh reading.
bool shortcutsSettled(const OnboardingWindow& onboarding) {
    return onboarding.state.shortcutAccess.get().settled(onboarding.session.accessibilitySnapshot.get());
}

} // namespace

// The order of the practice checks matters: isPreparing() is also true for SpeechFailed, so that
// case has to return before it, or a failed start would promise that a moment's wait is enough.
Header header(const OnboardingWindow& onboarding) {
    if (!inPractice(onboarding)) {
        std::string subtitle = "Dictate in any app.\nTurn your meetings into notes.";
        // Once the dialog is cancelled or left, what became of it, not that it asks.
        if (asksInGnomesDialog(onboarding.state.shortcutAccess.get())) {
            const std::string& refusal = onboarding.session.typingRefusal.get();
            subtitle += "\n" + (refusal.empty() ? std::string(gnomeDialogLine) : refusal);
        }
        return {"Welcome to Tamsel.", subtitle};
    }
    const OnboardingPracticePhase phase = onboarding.practicePhase();
    if (phase.is<OnboardingPracticePhase::Success>()) {
        return {"Your words, ready.", "The same shortcut works wherever you type."};
    }
    // Waiting would not help once speech has failed: the line says what will.
    if (phase.is<OnboardingPracticePhase::SpeechFailed>()) {
        return {"Try your voice.", speechFailedSubtitle};
    }
    if (phase.isPreparing()) {
        return {"Try your voice.", "A moment to get ready. Then you can try it."};
    }
    return {"Try your voice.", "Say a sentence. Watch it become text."};
}

// The microphone's label follows the same flag that microphoneAction() branches on, so the button
// names what a click does: the prompt while nobody has been asked, the settings afterwards. System
// audio is the only optional row, and neither setupStatus() nor the Continue button asks for it.
std::vector<ChecklistItem> checklist(const OnboardingWindow& onboarding) {
    const OnboardingSession& session = onboarding.session;
    return {
        shortcutItem(onboarding),
        {ChecklistItem::Kind::microphone, session.microphoneSnapshot.get(), "mic", "Microphone",
         "To hear you when you dictate.",
         session.microphoneNotDetermined.get() ? "Allow Microphone" : "Open Settings", false},
        {ChecklistItem::Kind::systemAudio, session.systemAudioGranted.get(), "waveform",
         "System Audio Recording", "To capture the other side of your calls.", "Open Settings", true},
    };
}

// Only the accessibility kind needs a second switch, because shortcutItem() uses that kind for
// each road. On the command road there is no pane to open, so the call does nothing.
void perform(ChecklistItem::Kind kind, OnboardingWindow& onboarding) {
    switch (kind) {
    case ChecklistItem::Kind::accessibility:
        switch (onboarding.state.shortcutAccess.get().road) {
        case platform::ShortcutRoad::keyTap:
            platform::Permissions::openAccessibilityPane();
            break;
        case platform::ShortcutRoad::portal:
            platform::Permissions::openShortcutsPane();
            break;
        case platform::ShortcutRoad::command:
            break;
        }
        break;
    case ChecklistItem::Kind::microphone:
        onboarding.microphoneAction();
        break;
    case ChecklistItem::Kind::systemAudio:
        platform::Permissions::openSystemAudioPane();
        break;
    }
}

// The first condition that applies gives the line, from what blocks Continue down to what is
// merely pending. On the keyTap road a missing microphone alone still gives the line that names
// both permissions; on the other roads it gives the one about the microphone.
std::string setupStatus(const OnboardingWindow& onboarding) {
    const OnboardingSession& session = onboarding.session;
    const ShortcutAccess& access = onboarding.state.shortcutAccess.get();
    if (access.road == platform::ShortcutRoad::keyTap &&
        (!session.accessibilitySnapshot.get() || !session.microphoneSnapshot.get())) {
        return "Allow Accessibility and Microphone to continue.";
    }
    if (!session.microphoneSnapshot.get()) {
        return "Allow Microphone to continue.";
    }
    if (!shortcutsSettled(onboarding)) {
        return "Waiting for your desktop to bind the shortcuts.";
    }
    // The command starts a dictation where no shortcut was bound: continuing is right, but not "ready".
    if (access.portalBoundNone()) {
        return std::string(ShortcutAccess::nothingBound) + " Continue, then bind the command.";
    }
    // From here on the microphone is granted and the shortcuts are settled, which is all that
    // footer() asks for in setup. Speech that failed or is still loading therefore changes the
    // line but does not disable Continue.
    const SpeechReadiness& speech = onboarding.state.speech.get();
    if (speech.get<SpeechReadiness::Failed>()) {
        return "Speech couldn\u2019t start. Continue to retry.";
    }
    if (speech.get<SpeechReadiness::Ready>()) {
        if (onboarding.state.voiceActivityModel.get().unavailable) {
            return "Ready to continue. " + std::string(meetingsWithoutVoiceActivity);
        }
        return "Ready to continue.";
    }
    return "Speech is preparing in the background.";
}

// For example 0.999 becomes 99.9, then 99, and reads "99% downloaded". A progress that is infinite
// or not a number counts as 0, since converting such a value to an integer is undefined.
std::string percentText(double progress) {
    // Truncated, so the last part of a download never reads "100%" before it is done.
    const double percent = std::isfinite(progress) ? std::trunc(progress * 100) : 0;
    return std::to_string(static_cast<long long>(percent)) + "% downloaded";
}

// Each branch fills only the fields its phase needs and leaves the rest at their defaults, so a
// view can draw whatever is set without knowing the phase. A new phase without a branch here would
// show an empty status area.
Status status(const OnboardingWindow& onboarding) {
    const OnboardingSession& session = onboarding.session;
    const OnboardingPracticePhase phase = onboarding.practicePhase();
    Status shown;
    if (const auto* downloading = phase.get<OnboardingPracticePhase::Downloading>()) {
        shown.headline = "Getting speech ready.";
        shown.lines = {"Downloading speech recognition. You only do this once."};
        // The bar and its text come from the same fraction, so they cannot drift apart.
        shown.progress = downloading->progress;
        shown.progressText = percentText(downloading->progress);
    } else if (phase.is<OnboardingPracticePhase::Warming>()) {
        shown.headline = "Getting speech ready.";
        shown.mark = Status::Mark::spinner;
        shown.lines = {"Preparing speech recognition on your computer."};
    } else if (phase.is<OnboardingPracticePhase::SpeechFailed>()) {
        // The phase itself carries no message, so the text is fetched from the speech readiness
        // below. If that message is empty, the headline and the retry stand alone.
        shown.headline = "Speech couldn\u2019t start.";
        shown.retry = true;
        // What stopped it, in the engine's words.
        if (const auto* failed = onboarding.state.speech.get().get<SpeechReadiness::Failed>();
            failed && !failed->message.empty()) {
            shown.lines = {failed->message};
        }
    } else if (phase.is<OnboardingPracticePhase::Ready>()) {
        shown.lines = {"Your words will appear here, just as they do in any app."};
        // What the meetings lack, and why, where the practice says speech is ready.
        if (const auto& cause = onboarding.state.voiceActivityModel.get().unavailable) {
            shown.lines.push_back(std::string(meetingsWithoutVoiceActivity) + " " + *cause);
        }
    } else if (phase.is<OnboardingPracticePhase::Listening>()) {
        shown.lines = {"Listening\u2026"};
    } else if (phase.is<OnboardingPracticePhase::Transcribing>()) {
        shown.mark = Status::Mark::spinner;
        shown.lines = {"Writing your words\u2026"};
    } else if (phase.is<OnboardingPracticePhase::Success>()) {
        // Success is derived from this same field having a value. The comparison is with the whole
        // practice field: if the field holds "Hi. Hello there." and the result is "Hello there.",
        // they differ and the result is shown as well, while the search below still finds it in
        // the field.
        const std::optional<std::string>& result = session.resultText.get();
        if (result && *result != session.practiceText.get()) {
            shown.resultText = *result;
        }
        shown.mark = Status::Mark::checkmark;
        // Copied, but in the practice field all the same (the desktop did not tell the app that its own
        // window took them): they are ready there, and on the clipboard too.
        const bool inField = result && session.practiceText.get().find(*result) != std::string::npos;
        // The copied flag is asked first, so a pasted result gets the first line whatever the
        // field holds. A copied result found in the field gets the second, and one that is not
        // there gets the third, which tells the user to paste.
        shown.lines = {!session.copied.get() ? "Your words are ready. Try your next sentence in any app."
                       : inField             ? "Your words are ready, and on the clipboard too."
                                             : "Your words are copied. Paste them into any app."};
    } else if (const auto* failed = phase.get<OnboardingPracticePhase::DictationFailed>()) {
        shown.lines = {failed->message};
    }
    return shown;
}

// The flags mirror the checks that the window's actions make again when they run, so a click that
// arrives after the state has changed is still refused there.
Footer footer(const OnboardingWindow& onboarding) {
    Footer shown;
    if (!inPractice(onboarding)) {
        shown.counter = "1 of 2";
        shown.primaryTitle = "Continue";
        shown.primaryEnabled = shortcutsSettled(onboarding) && onboarding.session.microphoneSnapshot.get();
    } else {
        const bool success = onboarding.practicePhase().is<OnboardingPracticePhase::Success>();
        shown.showsBack = true;
        shown.backEnabled = !onboarding.busy();
        shown.counter = "2 of 2";
        // After a success the primary button takes over, so the way to put the practice off is
        // dropped.
        shown.showsTryLater = !success;
        shown.tryLaterEnabled = onboarding.canSkip();
        shown.primaryTitle = "Open Tamsel Voice";
        shown.primaryEnabled = onboarding.canFinish();
    }
    // Set after both branches, so that the opacity follows whichever one decided primaryEnabled.
    shown.primaryOpacity = shown.primaryEnabled ? 1 : 0.38;
    return shown;
}

void primaryAction(OnboardingWindow& onboarding) {
    if (!inPractice(onboarding)) {
        onboarding.continueSetup();
        return;
    }
    // The order of the chain matters: the first two checks change nothing, dismiss() closes the
    // window, and only then is the callback looked at. The window therefore closes even when
    // openHome is empty, and home never opens if dismiss() refuses.
    if (onboarding.canFinish() && onboarding.canSkip() && onboarding.dismiss() && onboarding.openHome) {
        onboarding.openHome();
    }
}

void tryLater(OnboardingWindow& onboarding) {
    // Unlike primaryAction() this needs no successful practice, only a visible practice step with
    // no dictation under way.
    if (onboarding.canSkip() && onboarding.dismiss() && onboarding.openHome) {
        onboarding.openHome();
    }
}

double keycapRowOpacity(const OnboardingWindow& onboarding) {
    // A failed start counts as preparing, so the row is dimmed then too.
    return onboarding.practicePhase().isPreparing() ? 0.4 : 1;
}

bool practiceFieldShown(const OnboardingWindow& onboarding) {
    // The step plays no part here; practiceFieldFocused() adds it.
    return !onboarding.practicePhase().isPreparing();
}

bool shortcutControlsShown(const OnboardingWindow& onboarding) {
    // The controls come back while a further dictation listens or transcribes, because the phase
    // then follows the dictation and no longer the stored result.
    return !onboarding.practicePhase().is<OnboardingPracticePhase::Success>();
}

bool practiceFieldFocused(const OnboardingWindow& onboarding) {
    // The phase is derived without regard to the step, so setup has to be ruled out separately.
    // The focus is also kept off the field while a shortcut slot is being recorded.
    return inPractice(onboarding) && !onboarding.practicePhase().isPreparing() &&
           !onboarding.state.recordingSlot.get().has_value();
}

} // namespace tamsel::app::OnboardingContentModel
