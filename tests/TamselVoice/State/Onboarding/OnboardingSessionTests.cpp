// The first run's session and its window object: which practice dictations count, when the user may
// go back, skip or close, and what continuing from setup needs.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "tests/TamselVoice/State/Onboarding/OnboardingFixture.h"

namespace tamsel::app::testing {
namespace {

using Phase = OnboardingPracticePhase;
using Step = OnboardingSession::Step;

// Starts each test with a window that is built but hidden, at the setup step. Tests that need a
// clean session for each case put a new window in `onboarding_`.
class OnboardingSessionTest : public OnboardingTest {
protected:
    OnboardingSessionTest() { onboarding_ = makeOnboarding(); }

    // Looks the session up anew on each call, so it follows when a test replaces the window
    // halfway; a stored reference would dangle.
    OnboardingSession& session() { return onboarding_->session; }

    // One whole dictation ending in `end` with `text`.
    void dictate(const DictationState& end, const std::optional<std::string>& text) {
        // The second Listening carries another value but belongs to the same dictation: it must
        // not end the attempt that the first one began. The closing Idle leaves the window free to
        // go back, close or finish.
        publish(DictationState::Listening{-40});
        publish(DictationState::Listening{-30});
        publish(DictationState::Transcribing{});
        publish(end, text);
        publish(DictationState::Idle{});
    }
};

TEST_F(OnboardingSessionTest, ANewSessionIsAtSetupWithNothingAndTheMicrophoneUnaskedUntilARefresh) {
    EXPECT_EQ(session().step.get(), Step::setup);
    EXPECT_EQ(session().step.get().rawValue(), "setup");
    // Raw values are matched exactly: "practice" is a step, while "Practice" gives nullopt and no
    // default step.
    EXPECT_EQ(Step::fromRawValue("practice"), Step::practice);
    EXPECT_EQ(Step::fromRawValue("Practice"), std::nullopt);
    EXPECT_EQ(session().practiceText.get(), "");
    EXPECT_EQ(session().resultText.get(), std::nullopt);
    EXPECT_FALSE(session().copied.get());
    // The fake has the microphone granted, yet the new session says unasked. Building it reads
    // none of the sources; the values hold their starting state until the first refresh.
    EXPECT_TRUE(session().microphoneNotDetermined.get());
    EXPECT_FALSE(session().microphoneSnapshot.get());

    session().refreshPermissions();
    EXPECT_FALSE(session().microphoneNotDetermined.get());
    EXPECT_TRUE(session().microphoneSnapshot.get());
    EXPECT_TRUE(session().accessibilitySnapshot.get());
    EXPECT_TRUE(session().systemAudioGranted.get());
    // A refresh that finds the same tells nobody.
    Notices notices([this] {
        // Reading the fields is what subscribes to them, so the values are dropped. A field left
        // out here could change unnoticed.
        session().accessibilitySnapshot.get();
        session().microphoneSnapshot.get();
        session().microphoneNotDetermined.get();
        session().systemAudioGranted.get();
    });
    session().refreshPermissions();
    EXPECT_EQ(notices.count(), 0);
}

TEST_F(OnboardingSessionTest, ACopiedResultCountsAndALaterPastedOneClearsCopied) {
    toPractice();
    // "abc" has 3 characters, matching the state; otherwise the session would ignore the result.
    dictate(DictationState::Copied{3}, "abc");
    EXPECT_EQ(session().resultText.get(), "abc");
    EXPECT_TRUE(session().copied.get());
    EXPECT_EQ(onboarding_->practicePhase(), Phase(Phase::Success{}));

    // White space counts toward the 9: one leading space, six characters of "Hello.", a space and
    // the line break. Trimming before the comparison would make a good result fail.
    dictate(DictationState::Pasted{9, std::nullopt}, " Hello. \n");
    // Kept untrimmed, as pasted.
    EXPECT_EQ(session().resultText.get(), " Hello. \n");
    // The flag describes the latest result, not the whole session, so a paste takes back what the
    // copy set.
    EXPECT_FALSE(session().copied.get());
    EXPECT_FALSE(session().listening.get());
    EXPECT_FALSE(session().practiceAttempt.get());
}

TEST_F(OnboardingSessionTest, OnlyAPresentNonBlankTextOfTheStatesCharacterCountCounts) {
    struct TextCase {
        std::optional<std::string> text;
        std::int64_t chars;
        bool counts;
    };
    const std::vector<TextCase> cases = {
        {"abc", 3, true},
        {"abc", 4, false},
        {"abc", 2, false},
        {std::nullopt, 0, false},
        {"", 0, false},
        {" \n\t ", 4, false},
        // A non-breaking space is white space too.
        {"\u00A0", 1, false},
        // Characters as the controller counts them: user-perceived, not bytes or code points.
        {"e\u0301", 1, true},
        {"\U0001F1E9\U0001F1EA!", 2, true},
        {"caf\u00E9", 5, false},
    };
    for (const TextCase& textCase : cases) {
        // A result stays in its session, so each case needs a new one; else the first "abc" would
        // make the cases after it look counted.
        onboarding_ = makeOnboarding();
        toPractice();
        dictate(DictationState::Pasted{textCase.chars, std::nullopt}, textCase.text);
        // The result is judged when Pasted arrives, and dictate() has gone on to Idle by now, so
        // this also shows that Idle does not clear it.
        EXPECT_EQ(session().resultText.get().has_value(), textCase.counts)
            << textCase.text.value_or("(none)") << " chars " << textCase.chars;
        // The attempt ends either way, and a result that did not count leaves the phase as it was.
        EXPECT_FALSE(session().practiceAttempt.get());
        EXPECT_EQ(onboarding_->practicePhase(),
                  textCase.counts ? Phase(Phase::Success{}) : Phase(Phase::Ready{}));
    }
}

TEST_F(OnboardingSessionTest, ADictationBegunWhileHiddenOrInSetupNeverCountsEvenWhenThatChangesBeforeItEnds) {
    // Begun in setup; the step moves on while it listens.
    state_.speech.set(SpeechReadiness::Ready{});
    onboarding_->show();
    publish(DictationState::Listening{-40});
    // A dictation in progress does not stop Continue, which is how one can begin in setup and end
    // in practice.
    ASSERT_TRUE(onboarding_->continueSetup());
    // A further Listening does not open an attempt, although the step is right by now. What counts
    // is where the user was when the dictation began.
    publish(DictationState::Listening{-35});
    EXPECT_FALSE(session().practiceAttempt.get());
    publish(DictationState::Pasted{3, std::nullopt}, "abc");
    EXPECT_EQ(session().resultText.get(), std::nullopt);

    // Begun while the window was closed; it is shown again before the text arrives.
    publish(DictationState::Idle{});
    ASSERT_TRUE(onboarding_->dismiss());
    publish(DictationState::Listening{-40});
    // The window is back at the practice step while the dictation still runs; Transcribing and
    // Copied must not make up for the attempt that was never begun.
    onboarding_->show();
    publish(DictationState::Transcribing{});
    publish(DictationState::Copied{3}, "abc");
    EXPECT_EQ(session().resultText.get(), std::nullopt);

    // An attempt begun in the window that is hidden when the text arrives does not count either.
    publish(DictationState::Idle{});
    publish(DictationState::Listening{-40});
    EXPECT_TRUE(session().practiceAttempt.get());
    // Hidden by hand on the fake. The close button would be refused while listening, and a real
    // close would end the attempt itself, so the check at the moment the text arrives would go
    // untried.
    frame_->visible = false;
    publish(DictationState::Pasted{3, std::nullopt}, "abc");
    EXPECT_EQ(session().resultText.get(), std::nullopt);
}

TEST_F(OnboardingSessionTest, BackTryLaterAndCloseAreRefusedWhileBusyAndAllowedOtherwise) {
    struct BusyCase {
        DictationState dictation;
        bool busy;
    };
    // Pasted is still busy while Copied is not, although both end a dictation. A failed or
    // cancelled one leaves the user free to go.
    const std::vector<BusyCase> cases = {
        {DictationState::Listening{-30}, true},
        {DictationState::Transcribing{}, true},
        {DictationState::Pasted{3, std::nullopt}, true},
        {DictationState::Copied{3}, false},
        {DictationState::Failed{"No speech"}, false},
        {DictationState::Idle{}, false},
        {DictationState::Cancelled{}, false},
    };
    for (const BusyCase& busyCase : cases) {
        const std::string name(busyCase.dictation.caseName());
        // Three ways out, each returning whether it worked. "Try later" asks canSkip() first, as
        // its button does; the close button goes through the window delegate's
        // windowShouldClose().
        for (const auto& leave : std::vector<std::pair<std::string, std::function<bool()>>>{
                 {"back", [this] { return onboarding_->back(); }},
                 {"try later", [this] { return onboarding_->canSkip() && onboarding_->dismiss(); }},
                 {"close button", [this] { return frame_->pressClose(); }},
             }) {
            // A way out that works changes the step or closes the window, so the next one needs a
            // fresh window at the practice step.
            onboarding_ = makeOnboarding();
            // The dictation of the round before is still set in the app state, so in many rounds
            // this also continues from setup while busy.
            toPractice();
            state_.dictation.set(busyCase.dictation);
            EXPECT_EQ(onboarding_->canSkip(), !busyCase.busy) << name;
            EXPECT_EQ(leave.second(), !busyCase.busy) << name << ", " << leave.first;
            if (busyCase.busy) {
                // A refusal has to leave things as they were: the step stays and the window stays
                // open.
                EXPECT_EQ(session().step.get(), Step::practice) << name;
                EXPECT_TRUE(frame_->visible) << name;
            }
        }
    }
}

TEST_F(OnboardingSessionTest, ClosingEndsTheAttemptRemovesTheContentAndKeepsTheSession) {
    toPractice();
    session().practiceText.set("typed");
    publish(DictationState::Listening{-30});
    publish(DictationState::Idle{});
    publish(DictationState::Listening{-30});
    // Goes to the app state alone, past the session. The window is then no longer busy and may
    // close, while the session still has its attempt open, so the closing itself has to end it.
    state_.dictation.set(DictationState::Idle{});
    EXPECT_TRUE(session().practiceAttempt.get());
    state_.beginRecording(Shortcuts::Slot::hold);
    ASSERT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::hold);
    ASSERT_TRUE(frame_->pressClose());
    // Closing also ends a shortcut recording; otherwise it would go on with no window to show it.
    EXPECT_EQ(state_.recordingSlot.get(), std::nullopt);
    EXPECT_FALSE(frame_->hosts);
    EXPECT_EQ(frame_->closes, 1);
    EXPECT_FALSE(session().practiceAttempt.get());
    // The step and the typed text outlive the window's content, so the user comes back to where
    // they left.
    EXPECT_EQ(session().step.get(), Step::practice);
    EXPECT_EQ(session().practiceText.get(), "typed");
    // The next showing builds fresh content.
    onboarding_->show();
    // The first install came from the show() in toPractice() and the second from this one, because
    // closing removed the content. Showing a window that has its content, as below, installs
    // nothing.
    EXPECT_EQ(frame_->installs, 2);
    onboarding_->show();
    EXPECT_EQ(frame_->installs, 2);
}

TEST_F(OnboardingSessionTest, AfterASuccessGoingBackAndContinuingShowsSuccessAtOnce) {
    toPractice();
    dictate(DictationState::Pasted{3, std::nullopt}, "abc");
    session().practiceText.set("abc");
    ASSERT_TRUE(onboarding_->back());
    EXPECT_EQ(session().step.get(), Step::setup);
    // The result is still there, but finishing also needs the practice step.
    EXPECT_FALSE(onboarding_->canFinish());
    ASSERT_TRUE(onboarding_->continueSetup());
    // No new dictation was needed: the phase comes from the kept result and the speech being
    // ready.
    EXPECT_EQ(onboarding_->practicePhase(), Phase(Phase::Success{}));
    EXPECT_TRUE(onboarding_->canFinish());
    EXPECT_EQ(session().practiceText.get(), "abc");
}

TEST_F(OnboardingSessionTest, ContinueNeedsAccessibilityAndTheMicrophoneButNeitherSpeechNorSystemAudio) {
    // One combination of permissions, speech and visibility. `continues` also gives the step
    // expected afterwards: practice if true, setup if not.
    struct ContinueCase {
        std::string name;
        bool trusted;
        platform::CaptureAuthorization microphone;
        SpeechReadiness speech;
        bool systemAudio;
        bool shown;
        bool continues;
    };
    using Authorization = platform::CaptureAuthorization;
    // The first three cases lack speech, two of them system audio as well, and still continue. The
    // next three each take away one needed permission, where an unasked microphone counts no more
    // than a denied one. In the last case everything is granted and just the show() is left out.
    const std::vector<ContinueCase> cases = {
        {"speech failed", true, Authorization::authorized, SpeechReadiness::Failed{"offline"}, true, true,
         true},
        {"downloading", true, Authorization::authorized, SpeechReadiness::Downloading{0.3}, false, true,
         true},
        {"missing", true, Authorization::authorized, SpeechReadiness::Missing{}, false, true, true},
        {"no accessibility", false, Authorization::authorized, SpeechReadiness::Ready{}, true, true, false},
        {"microphone unasked", true, Authorization::notDetermined, SpeechReadiness::Ready{}, true, true,
         false},
        {"microphone denied", true, Authorization::denied, SpeechReadiness::Ready{}, true, true, false},
        {"window hidden", true, Authorization::authorized, SpeechReadiness::Ready{}, true, false, false},
    };
    for (const ContinueCase& continueCase : cases) {
        // A case that continued leaves its session at practice, where continuing is refused, so
        // each case starts with a new window.
        onboarding_ = makeOnboarding();
        trusted_ = continueCase.trusted;
        permissions_->setMicrophoneAuthorization(continueCase.microphone);
        systemAudio_ = continueCase.systemAudio;
        state_.speech.set(continueCase.speech);
        if (continueCase.shown) {
            onboarding_->show();
        }
        EXPECT_EQ(onboarding_->continueSetup(), continueCase.continues) << continueCase.name;
        EXPECT_EQ(session().step.get(), continueCase.continues ? Step::practice : Step::setup)
            << continueCase.name;
        // Continuing again from the practice step does nothing.
        EXPECT_FALSE(onboarding_->continueSetup()) << continueCase.name;
    }
}

TEST_F(OnboardingSessionTest, TheInstructionTeachesTheHoldShortcutElseTheToggleElseWhereToTurnOneOn) {
    // fromSpec() gives an optional that is dereferenced unchecked, so the spec has to be one that
    // parses.
    const Shortcut rightCtrl = *Shortcut::fromSpec("right-ctrl");
    const Shortcut ctrlSpace = *Shortcut::fromSpec("ctrl+space");
    state_.holdShortcut.set(rightCtrl);
    state_.toggleShortcut.set(ctrlSpace);
    // Hold is taught first when both shortcuts are set. The text comes from the shortcut itself,
    // so the test does not depend on how keys are spelled.
    EXPECT_EQ(onboarding_->instruction(), "Hold " + rightCtrl.text() + " and talk.");
    EXPECT_EQ(onboarding_->practiceSlot(), Shortcuts::Slot::hold);
    state_.holdShortcut.set(std::nullopt);
    EXPECT_EQ(onboarding_->instruction(), "Press " + ctrlSpace.text() + " to start.");
    EXPECT_EQ(onboarding_->practiceSlot(), Shortcuts::Slot::toggle);
    state_.toggleShortcut.set(std::nullopt);
    EXPECT_EQ(onboarding_->instruction(), "Turn on a shortcut in Settings to talk.");
    // With neither shortcut set there is nothing to press, but a slot is still needed, and toggle
    // is the fallback.
    EXPECT_EQ(onboarding_->practiceSlot(), Shortcuts::Slot::toggle);
}

// Where the desktop holds the keys, the app's own shortcuts press nothing: the practice names the key the
// desktop bound, or the command and where the setup step said to bind it.
TEST_F(OnboardingSessionTest, TheInstructionNamesWhatTheDesktopBindsWhereItHoldsTheKeys) {
    using platform::DesktopFamily;
    using platform::ShortcutRoad;
    using Triggers = std::map<std::string, std::string>;
    // One desktop, the sentence the practice step should show there, and the slot that sentence
    // teaches.
    struct DesktopCase {
        const char* name;
        ShortcutAccess access;
        std::string instruction;
        Shortcuts::Slot slot;
    };
    // With the key tap the app's own shortcuts are named. On the portal the desktop's keys are,
    // hold before toggle; with an empty map the toggle command stands in for a key. On the command
    // road sway teaches hold, since it can bind a press and a release apart, and GNOME teaches
    // toggle.
    const std::vector<DesktopCase> cases = {
        {"X11",
         {ShortcutRoad::keyTap, DesktopFamily::other, std::nullopt},
         "Hold Right Ctrl and talk.",
         Shortcuts::Slot::hold},
        {"KDE bound both",
         {ShortcutRoad::portal, DesktopFamily::kde, Triggers{{"hold", "Ctrl+Alt+D"}, {"toggle", "Meta+D"}}},
         "Hold Ctrl+Alt+D and talk.",
         Shortcuts::Slot::hold},
        {"KDE bound the toggle",
         {ShortcutRoad::portal, DesktopFamily::kde, Triggers{{"toggle", "Meta+D"}}},
         "Press Meta+D to start.",
         Shortcuts::Slot::toggle},
        {"KDE bound none",
         {ShortcutRoad::portal, DesktopFamily::kde, Triggers{}},
         "Press the key you bound to \u201ctamsel dictation toggle\u201d in System Settings, Shortcuts to "
         "start.",
         Shortcuts::Slot::toggle},
        {"sway",
         {ShortcutRoad::command, DesktopFamily::sway, std::nullopt},
         "Hold the key you bound to \u201ctamsel dictation start\u201d in sway\u2019s config and talk.",
         Shortcuts::Slot::hold},
        {"GNOME",
         {ShortcutRoad::command, DesktopFamily::gnome, std::nullopt},
         "Press the key you bound to \u201ctamsel dictation toggle\u201d in Settings, Keyboard to start.",
         Shortcuts::Slot::toggle},
    };
    // Both shortcuts stay set for the whole table, so the portal and command cases show that they
    // are passed over: Right Ctrl may appear for X11 alone, and Ctrl+Alt+Space in no sentence.
    state_.holdShortcut.set(*Shortcut::fromSpec("right-ctrl"));
    state_.toggleShortcut.set(*Shortcut::fromSpec("ctrl+alt+space"));
    for (const DesktopCase& desktop : cases) {
        SCOPED_TRACE(desktop.name);
        state_.shortcutAccess.set(desktop.access);
        EXPECT_EQ(onboarding_->instruction(), desktop.instruction);
        EXPECT_EQ(onboarding_->practiceSlot(), desktop.slot);
    }
}

TEST_F(OnboardingSessionTest, RetryingSpeechStartsOnePreparationAndSwallowsItsFailure) {
    onboarding_->retrySpeech();
    // The call returns before the preparation has begun; the work runs once the test settles.
    EXPECT_EQ(speechPreparations_, 0);
    settle();
    // The fixture's preparation counts itself and then throws, so getting here with a count of 1
    // shows that the exception went no further.
    EXPECT_EQ(speechPreparations_, 1);
}

// "Speech couldn't start. Continue to retry.": Continue does retry; with speech ready it starts nothing.
TEST_F(OnboardingSessionTest, ContinuingWhileSpeechFailedRetriesIt) {
    state_.speech.set(SpeechReadiness::Failed{"refused"});
    onboarding_->show();
    // Continue does two things here: it moves to the practice step and starts the preparation. The
    // step does not wait for the outcome, which is a failure in this fixture.
    ASSERT_TRUE(onboarding_->continueSetup());
    settle();
    EXPECT_EQ(speechPreparations_, 1);
    ASSERT_TRUE(onboarding_->back());
    // Without this the second Continue would find speech still failed and start another
    // preparation, giving 2 below.
    state_.speech.set(SpeechReadiness::Ready{});
    ASSERT_TRUE(onboarding_->continueSetup());
    settle();
    EXPECT_EQ(speechPreparations_, 1);
}

TEST(OnboardingPracticePhaseTest, TheDictationDecidesWhileItWorksOrFailedOtherwiseTheSpeech) {
    struct PhaseCase {
        DictationState dictation;
        SpeechReadiness speech;
        bool hasResult;
        OnboardingPracticePhase phase;
    };
    using EngineReadiness = SpeechReadiness;
    // A dictation that listens, transcribes or failed decides alone, even over a failed engine or
    // an earlier result. In the other states, Pasted and Copied included, the speech is asked
    // next: Idle with a result but a download at 0.25 is Downloading, not Success. Missing is
    // shown as Warming. The result matters just in the last two cases, where speech is ready.
    const std::vector<PhaseCase> cases = {
        {DictationState::Listening{}, EngineReadiness::Downloading{0.5}, false, Phase::Listening{}},
        {DictationState::Transcribing{}, EngineReadiness::Failed{"x"}, true, Phase::Transcribing{}},
        {DictationState::Failed{"Mic busy"}, EngineReadiness::Ready{}, true,
         Phase::DictationFailed{"Mic busy"}},
        {DictationState::Idle{}, EngineReadiness::Downloading{0.25}, true, Phase::Downloading{0.25}},
        {DictationState::Pasted{}, EngineReadiness::Failed{"x"}, false, Phase::SpeechFailed{}},
        {DictationState::Copied{}, EngineReadiness::Missing{}, false, Phase::Warming{}},
        {DictationState::Cancelled{}, EngineReadiness::Warming{}, true, Phase::Warming{}},
        {DictationState::Idle{}, EngineReadiness::Ready{}, false, Phase::Ready{}},
        {DictationState::Pasted{}, EngineReadiness::Ready{}, true, Phase::Success{}},
    };
    for (const PhaseCase& phaseCase : cases) {
        EXPECT_EQ(Phase::derive(phaseCase.dictation, phaseCase.speech, phaseCase.hasResult), phaseCase.phase)
            << phaseCase.dictation.caseName() << " " << phaseCase.speech.caseName();
    }
    EXPECT_TRUE(Phase(Phase::Downloading{0}).isPreparing());
    // A speech failure counts as preparing and a dictation failure does not. The first leaves
    // nothing to try yet; after the second the user can speak again at once.
    EXPECT_TRUE(Phase(Phase::SpeechFailed{}).isPreparing());
    EXPECT_FALSE(Phase(Phase::DictationFailed{"x"}).isPreparing());
    // The payload is part of the comparison, so a download that moves from 0.1 to 0.2 is a
    // different phase.
    EXPECT_NE(Phase(Phase::Downloading{0.1}), Phase(Phase::Downloading{0.2}));
}

} // namespace
} // namespace tamsel::app::testing
