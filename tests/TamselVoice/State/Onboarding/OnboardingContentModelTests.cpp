// What the onboarding content shows and enables in each situation, without a display.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamselVoice/State/Onboarding/OnboardingContentModel.h"
#include "tests/TamselVoice/State/Onboarding/OnboardingFixture.h"

namespace tamsel::app::testing {
namespace {

namespace Model = OnboardingContentModel;
using Pane = platform::PermissionPanes::Pane;
using Readiness = SpeechReadiness;

// The base constructor runs first, so the fake panes and trust are in place before the window is
// built. The window is not shown yet: a test calls show() for the setup step or toPractice() for
// the practice step, or asks the model about the hidden window.
class OnboardingContentModelTest : public OnboardingTest {
protected:
    OnboardingContentModelTest() { onboarding_ = makeOnboarding(); }
};

TEST(OnboardingPercentTest, TheWholePercentIsTruncated) {
    // Truncating keeps the text from running ahead of the download: 0.999 is 99.9 percent and
    // reads 99%, where rounding would say 100% before the end. Likewise 0.004 is 0.4 percent and
    // reads 0%.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0% downloaded"},      {0.004, "0% downloaded"}, {0.5, "50% downloaded"},
        {0.999, "99% downloaded"}, {1, "100% downloaded"},
    };
    for (const auto& [progress, text] : cases) {
        EXPECT_EQ(Model::percentText(progress), text) << progress;
    }
}

TEST_F(OnboardingContentModelTest, AnUnaskedMicrophoneOffersToAllowAndContinueIsDimAndInert) {
    // Set before show(), since the rows are read right after it with no refresh in between.
    permissions_->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    // The answer the fake gives when the row asks further down: the user declines.
    permissions_->setMicrophoneAnswer(false);
    onboarding_->show();
    const std::vector<Model::ChecklistItem> rows = Model::checklist(*onboarding_);
    ASSERT_EQ(rows.size(), 3U);
    // Row 0 is accessibility, granted because trusted_ starts out true. Row 1 is the microphone,
    // the one permission this test takes away.
    EXPECT_TRUE(rows[0].granted);
    EXPECT_FALSE(rows[1].granted);
    EXPECT_EQ(rows[1].label, "Microphone");
    EXPECT_EQ(rows[1].actionLabel, "Allow Microphone");
    // The line names both permissions although accessibility is granted here. It is one fixed text
    // for either gap; the next test gets the same line with the microphone granted and
    // accessibility not.
    EXPECT_EQ(Model::setupStatus(*onboarding_), "Allow Accessibility and Microphone to continue.");
    const Model::Footer footer = Model::footer(*onboarding_);
    EXPECT_EQ(footer.primaryTitle, "Continue");
    EXPECT_FALSE(footer.primaryEnabled);
    // The look goes with the enabled flag: 0.38 while Continue is inert, 1 once the primary button
    // can be used, as the success test checks.
    EXPECT_DOUBLE_EQ(footer.primaryOpacity, 0.38);
    // Called even though the footer reports the button disabled. The action has to refuse by
    // itself, so a view that passes on a stray press cannot move the session along.
    Model::primaryAction(*onboarding_);
    EXPECT_EQ(onboarding_->session.step.get(), OnboardingSession::Step::setup);

    // The row asks once; declined, the refresh that follows turns its action to the settings.
    Model::perform(Model::ChecklistItem::Kind::microphone, *onboarding_);
    // Asking for the microphone is work that finishes later; settle() lets it run, so the request
    // count and the new label can be read.
    settle();
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
    EXPECT_EQ(Model::checklist(*onboarding_)[1].actionLabel, "Open Settings");
    // Once the microphone was declined, the same call opens its settings pane and asks no second
    // time, which is why the request count below stays at 1. The two calls after it show that a
    // grant does not stop perform(): accessibility and system audio are both granted here, and
    // their panes still open, in the order of the calls.
    Model::perform(Model::ChecklistItem::Kind::microphone, *onboarding_);
    Model::perform(Model::ChecklistItem::Kind::accessibility, *onboarding_);
    Model::perform(Model::ChecklistItem::Kind::systemAudio, *onboarding_);
    EXPECT_EQ(panes_->opened(),
              (std::vector<Pane>{Pane::microphone, Pane::accessibility, Pane::systemAudio}));
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
}

TEST_F(OnboardingContentModelTest, TheSetupStatusFollowsPermissionsThenSpeech) {
    // One situation of the setup step and the status line it should give; the microphone stays
    // granted throughout.
    struct StatusCase {
        bool trusted;
        Readiness speech;
        std::string line;
    };
    // The first case has speech ready but no accessibility, and the permission line wins. With
    // permissions in place the speech decides: a failure offers a retry through Continue, ready
    // says so, and Missing, Downloading and Warming share one line, so the 0.2 of the download is
    // not shown at this step.
    const std::vector<StatusCase> cases = {
        {false, Readiness::Ready{}, "Allow Accessibility and Microphone to continue."},
        {true, Readiness::Failed{"offline"}, "Speech couldn\u2019t start. Continue to retry."},
        {true, Readiness::Ready{}, "Ready to continue."},
        {true, Readiness::Missing{}, "Speech is preparing in the background."},
        {true, Readiness::Downloading{0.2}, "Speech is preparing in the background."},
        {true, Readiness::Warming{}, "Speech is preparing in the background."},
    };
    for (const StatusCase& statusCase : cases) {
        trusted_ = statusCase.trusted;
        state_.speech.set(statusCase.speech);
        // The session works from snapshots, and this window is never shown, so a changed trusted_
        // reaches the status line through this call. The speech needs no refresh, as the model
        // reads it from the app state.
        onboarding_->session.refreshPermissions();
        EXPECT_EQ(Model::setupStatus(*onboarding_), statusCase.line) << statusCase.speech.caseName();
    }
    EXPECT_EQ(Model::header(*onboarding_),
              (Model::Header{"Welcome to Tamsel.", "Dictate in any app.\nTurn your meetings into notes."}));
    // The counter covers the two steps, setup and practice. Setup comes first, so there is nothing
    // to go back to.
    EXPECT_EQ(Model::footer(*onboarding_).counter, "1 of 2");
    EXPECT_FALSE(Model::footer(*onboarding_).showsBack);
}

// Per desktop, the first row says how dictation starts there; Continue never waits for a grant that cannot
// come, and never reads "Ready" over a binding the desktop left empty.
TEST_F(OnboardingContentModelTest, TheShortcutRowTellsEachDesktopsTruth) {
    using platform::DesktopFamily;
    using platform::ShortcutRoad;
    using Triggers = std::map<std::string, std::string>;
    // One desktop and what the model should answer for it. `continues` is checked twice, as the
    // enabled flag of the button and as the effect of pressing it. `opened` lists just the panes
    // that this case's own perform() opens.
    struct DesktopCase {
        const char* name;
        ShortcutAccess access;
        bool trusted;
        Model::ChecklistItem row;
        std::string status;
        bool continues;
        std::vector<Pane> opened;
    };
    // What a KDE user is told after the portal bound nothing: the way round it is a command
    // shortcut made by hand. The table puts it after the sentence that says so.
    const std::string kdeCommand = "In System Settings, Shortcuts, add a command shortcut running\n"
                                   "\u201ctamsel dictation toggle\u201d, for example on Ctrl+Alt+Space.";
    const Model::ChecklistItem::Kind kind = Model::ChecklistItem::Kind::accessibility;
    // The last part of each access is what the desktop bound, and its two empty forms differ.
    // nullopt means no answer yet, so "KDE asking" waits and Continue is off. An empty map is an
    // answer with nothing in it, so "KDE bound none" lets the user go on and names the command
    // instead. On the command road no grant can come, so sway and GNOME continue although trusted
    // is false and the row stays ungranted, with no action label and no pane to open.
    const std::vector<DesktopCase> cases = {
        {"sway",
         {ShortcutRoad::command, DesktopFamily::sway, std::nullopt},
         false,
         {kind, false, "keyboard", "Shortcut",
          "This desktop gives apps no shortcut.\nTo hold Ctrl+Alt+D to talk, add to sway\u2019s config:\n"
          "bindsym --no-repeat Ctrl+Alt+d exec tamsel dictation start\n"
          "bindsym --release Ctrl+Alt+d exec tamsel dictation stop",
          "", false},
         "Ready to continue.",
         true,
         {}},
        {"GNOME",
         {ShortcutRoad::command, DesktopFamily::gnome, std::nullopt},
         false,
         {kind, false, "keyboard", "Shortcut",
          "This desktop gives apps no shortcut.\nIn Settings, Keyboard, Custom Shortcuts, add one with the "
          "command\n\u201ctamsel dictation toggle\u201d, for example on Ctrl+Alt+Space.",
          "", false},
         "Ready to continue.",
         true,
         {}},
        {"KDE asking",
         {ShortcutRoad::portal, DesktopFamily::kde, std::nullopt},
         true,
         {kind, false, "keyboard", "Global Shortcuts", "To start a dictation from any app.", "Open Settings",
          false},
         "Waiting for your desktop to bind the shortcuts.",
         false,
         {Pane::shortcuts}},
        {"KDE bound none",
         {ShortcutRoad::portal, DesktopFamily::kde, Triggers{}},
         true,
         {kind, false, "keyboard", "Global Shortcuts", "Your desktop bound no shortcut.\n" + kdeCommand,
          "Open Settings", false},
         "Your desktop bound no shortcut. Continue, then bind the command.",
         true,
         {Pane::shortcuts}},
        {"KDE bound",
         {ShortcutRoad::portal, DesktopFamily::kde, Triggers{{"hold", "Ctrl+Alt+D"}, {"toggle", "Meta+D"}}},
         true,
         {kind, true, "keyboard", "Global Shortcuts",
          "Set by your desktop. Hold to talk: Ctrl+Alt+D. Toggle: Meta+D.", "Open Settings", false},
         "Ready to continue.",
         true,
         {}},
    };
    // Speech is ready and the microphone granted for the whole table, so the status and Continue
    // depend on the shortcut access and trust alone.
    state_.speech.set(Readiness::Ready{});
    onboarding_->show();
    for (const DesktopCase& desktop : cases) {
        SCOPED_TRACE(desktop.name);
        trusted_ = desktop.trusted;
        state_.shortcutAccess.set(desktop.access);
        // Carries the new trusted_ into the session's snapshot before the model is asked;
        // otherwise the case would be judged by the trust of the one before.
        onboarding_->session.refreshPermissions();
        // at() throws on an empty checklist instead of reading past its end. The whole row is
        // compared, texts included.
        EXPECT_EQ(Model::checklist(*onboarding_).at(0), desktop.row);
        EXPECT_EQ(Model::setupStatus(*onboarding_), desktop.status);
        EXPECT_EQ(Model::footer(*onboarding_).primaryEnabled, desktop.continues);
        // The fake keeps adding to one list over the whole loop, so just the part added by this
        // case is compared. "KDE asking" opens one pane, so "KDE bound none" starts with a size of
        // 1 and compares from index 1, which again holds a single shortcuts pane.
        const std::size_t openedBefore = panes_->opened().size();
        // A granted row is not performed, which is why "KDE bound" expects no pane. The command
        // rows are performed and must open nothing.
        if (!desktop.row.granted) {
            Model::perform(kind, *onboarding_);
        }
        EXPECT_EQ(std::vector<Pane>(panes_->opened().begin() + static_cast<std::ptrdiff_t>(openedBefore),
                                    panes_->opened().end()),
                  desktop.opened);
        // Presses Continue whether or not it is enabled; where the case says it may not continue,
        // the step has to stay at setup.
        Model::primaryAction(*onboarding_);
        EXPECT_EQ(onboarding_->session.step.get() == OnboardingSession::Step::practice, desktop.continues);
        // Set directly, so the next case starts from setup whether or not this one moved on.
        onboarding_->session.step.set(OnboardingSession::Step::setup);
    }
}

// Under Wayland GNOME's remote desktop dialog shows over the welcome, which says what it is for; an X11
// session and other desktops ask nothing.
TEST_F(OnboardingContentModelTest, TheWelcomeSaysWhatGnomesDialogIsForWhereItShows) {
    using platform::DesktopFamily;
    using platform::ShortcutRoad;
    const std::string welcome = "Dictate in any app.\nTurn your meetings into notes.";
    // Starts with a line break because it is added straight after the welcome text.
    const std::string dialog =
        "\nGNOME asks now, in its Remote desktop dialog, to let Tamsel type your words into other apps: "
        "tick \u201cAllow remote interaction\u201d, then Share.";
    // Both the road and the desktop have to match for the dialog text. GNOME with the key tap is
    // the X11 session, and sway shares the command road without being GNOME, so each half of the
    // condition is tried without the other.
    const struct {
        ShortcutAccess access;
        std::string subtitle;
    } cases[] = {
        {{ShortcutRoad::command, DesktopFamily::gnome, std::nullopt}, welcome + dialog},
        {{ShortcutRoad::keyTap, DesktopFamily::gnome, std::nullopt}, welcome},
        {{ShortcutRoad::command, DesktopFamily::sway, std::nullopt}, welcome},
        {{ShortcutRoad::portal, DesktopFamily::kde, std::nullopt}, welcome},
    };
    for (const auto& item : cases) {
        state_.shortcutAccess.set(item.access);
        EXPECT_EQ(Model::header(*onboarding_), (Model::Header{"Welcome to Tamsel.", item.subtitle}));
    }

    // Cancelled: the welcome says what became of the dialog, and that the next dictation asks again.
    state_.shortcutAccess.set({ShortcutRoad::command, DesktopFamily::gnome, std::nullopt});
    typingRefusal_ = "Typing into other apps was not allowed. It asks again at your next dictation.";
    // The header shows the refusal the session last picked up, so a changed typingRefusal_ needs
    // this call first.
    onboarding_->session.refreshTypingRefusal();
    // The refusal takes the place of the text about the dialog and does not follow it: the user
    // has already answered that dialog.
    EXPECT_EQ(Model::header(*onboarding_),
              (Model::Header{"Welcome to Tamsel.", welcome + "\n" + typingRefusal_}));
}

TEST_F(OnboardingContentModelTest, PreparingPhasesHideTheFieldDimTheKeycapAndSayWhatIsGoingOn) {
    // Speech must be taken away after this call, not before, because toPractice() sets it to ready
    // on its way to the practice step.
    toPractice();
    struct PreparingCase {
        Readiness speech;
        Model::Status status;
    };
    // The expected values are compared as whole statuses, so what is not set here must keep its
    // default: a download has no spinner and no retry. Its progress of 0.999 reads 99%, by the
    // same truncation as above.
    Model::Status downloading;
    downloading.headline = "Getting speech ready.";
    downloading.lines = {"Downloading speech recognition. You only do this once."};
    downloading.progress = 0.999;
    downloading.progressText = "99% downloaded";
    // Serves both Missing and Warming. Neither has a figure to show, so a spinner stands where a
    // download has its progress.
    Model::Status warming;
    warming.headline = "Getting speech ready.";
    warming.mark = Model::Status::Mark::spinner;
    warming.lines = {"Preparing speech recognition on your computer."};
    // The one preparing status that offers a retry; it has neither spinner nor progress, as
    // nothing is under way.
    Model::Status failed;
    failed.headline = "Speech couldn\u2019t start.";
    failed.retry = true;
    // The cause the engine gives, below the headline.
    failed.lines = {"offline"};
    for (const PreparingCase& preparing :
         std::vector<PreparingCase>{{Readiness::Downloading{0.999}, downloading},
                                    {Readiness::Missing{}, warming},
                                    {Readiness::Warming{}, warming},
                                    {Readiness::Failed{"offline"}, failed}}) {
        state_.speech.set(preparing.speech);
        EXPECT_FALSE(Model::practiceFieldShown(*onboarding_)) << preparing.speech.caseName();
        EXPECT_FALSE(Model::practiceFieldFocused(*onboarding_)) << preparing.speech.caseName();
        // Dimmed to 0.4 in each of these phases, a failed start included; it returns to 1 below
        // once speech is ready.
        EXPECT_DOUBLE_EQ(Model::keycapRowOpacity(*onboarding_), 0.4);
        EXPECT_EQ(Model::status(*onboarding_), preparing.status) << preparing.speech.caseName();
        // Beside "Speech couldn't start." waiting would not help: the subtitle says what will.
        const bool failedToStart = preparing.speech.get<Readiness::Failed>() != nullptr;
        EXPECT_EQ(Model::header(*onboarding_),
                  (Model::Header{"Try your voice.",
                                 failedToStart ? "Speech isn\u2019t ready. Choose Retry below; it also tries "
                                                 "again by itself."
                                               : "A moment to get ready. Then you can try it."}))
            << preparing.speech.caseName();
    }
    // Becoming ready is enough to bring the field, the focus and the keycaps back; no step change
    // or refresh comes between.
    state_.speech.set(Readiness::Ready{});
    EXPECT_TRUE(Model::practiceFieldShown(*onboarding_));
    EXPECT_TRUE(Model::practiceFieldFocused(*onboarding_));
    EXPECT_DOUBLE_EQ(Model::keycapRowOpacity(*onboarding_), 1);
    EXPECT_EQ(Model::header(*onboarding_),
              (Model::Header{"Try your voice.", "Say a sentence. Watch it become text."}));
    // A shortcut being recorded keeps the focus off the field.
    state_.beginRecording(Shortcuts::Slot::toggle);
    // The recording is still open when the test ends; the fixture's destructor ends it.
    EXPECT_FALSE(Model::practiceFieldFocused(*onboarding_));
}

// A voice-activity model that cannot be had is said where speech is said to be ready: the setup step's
// status, and the practice step's ready line with why; it goes once the model loads.
TEST_F(OnboardingContentModelTest, AVoiceActivityModelThatCannotBeHadIsSaidWhereSpeechIsReady) {
    // Sample text from the model's download. The practice step repeats it word for word, while the
    // setup step leaves it out and says just what it means for the user.
    const std::string cause = "The model hub refused the download of onnx-community/silero-vad (HTTP 403). A "
                              "later try may work; the app tries again by itself.";
    const std::string meetings = "Meetings can't be transcribed yet; dictation works.";
    state_.speech.set(Readiness::Ready{});
    state_.voiceActivityModel.set(ModelDownloadNotice{.unavailable = cause});
    // The window has not been shown yet, so the granted permissions have to be brought into the
    // session here; otherwise the status would ask for them.
    onboarding_->session.refreshPermissions();
    EXPECT_EQ(Model::setupStatus(*onboarding_), "Ready to continue. " + meetings);
    // Speech that is not ready says so first.
    state_.speech.set(Readiness::Warming{});
    // The notice is held back, not added to this line. It concerns what works now, and dictation
    // does not work yet either.
    EXPECT_EQ(Model::setupStatus(*onboarding_), "Speech is preparing in the background.");
    state_.speech.set(Readiness::Ready{});

    toPractice();
    // The notice is a second line after the usual idle one, with the cause joined to it by a
    // space.
    EXPECT_EQ(Model::status(*onboarding_).lines,
              (std::vector<std::string>{"Your words will appear here, just as they do in any app.",
                                        meetings + " " + cause}));
    state_.voiceActivityModel.set(ModelDownloadNotice{});
    EXPECT_EQ(Model::status(*onboarding_).lines,
              std::vector<std::string>{"Your words will appear here, just as they do in any app."});
    // Both places read the notice from the app state, so clearing it empties them at once. The
    // session is at the practice step by now, which setupStatus() does not mind.
    EXPECT_EQ(Model::setupStatus(*onboarding_), "Ready to continue.");
}

TEST_F(OnboardingContentModelTest, EachDictationPhaseHasItsLine) {
    toPractice();
    struct LineCase {
        DictationState dictation;
        Model::Status::Mark mark;
        std::string line;
    };
    // Listening gets no spinner, as the user is the one acting; Transcribing does, as the user
    // waits. A failed dictation shows its own message as it stands.
    const std::vector<LineCase> cases = {
        {DictationState::Idle{}, Model::Status::Mark::none,
         "Your words will appear here, just as they do in any app."},
        {DictationState::Listening{}, Model::Status::Mark::none, "Listening\u2026"},
        {DictationState::Transcribing{}, Model::Status::Mark::spinner, "Writing your words\u2026"},
        {DictationState::Failed{"Microphone unavailable."}, Model::Status::Mark::none,
         "Microphone unavailable."},
    };
    for (const LineCase& lineCase : cases) {
        // Set on the app state without telling the session, so no result can come about and the
        // status has to follow from the dictation state alone.
        state_.dictation.set(lineCase.dictation);
        const Model::Status status = Model::status(*onboarding_);
        EXPECT_EQ(status.mark, lineCase.mark) << lineCase.dictation.caseName();
        EXPECT_EQ(status.lines, std::vector<std::string>{lineCase.line});
        // A headline belongs to speech that is getting ready or failed to start. A failed
        // dictation has none and, unlike failed speech, keeps the field on screen, so the user can
        // simply try again.
        EXPECT_EQ(status.headline, std::nullopt);
        EXPECT_TRUE(Model::practiceFieldShown(*onboarding_));
    }
}

TEST_F(OnboardingContentModelTest, ASuccessShowsItsTextOnlyWhereTheFieldDoesNotAndLeavesOutTryLater) {
    toPractice();
    // Pasted into the empty field: the field holds the words, no extra text.
    publish(DictationState::Listening{});
    publish(DictationState::Transcribing{});
    // The test plays the part of the paste: nothing here types into the field, and the model
    // compares the field's text with the result.
    onboarding_->session.practiceText.set("Hello there.");
    // The number has to be the length of the text in characters, 12 for "Hello there.", or the
    // session would not count the result.
    publish(DictationState::Pasted{12, std::nullopt}, "Hello there.");
    Model::Footer footer = Model::footer(*onboarding_);
    // The title changes as soon as the result counts, while the button stays off until the
    // dictation is idle again. "Try later" goes at the same moment, as there is nothing left to
    // put off.
    EXPECT_EQ(footer.primaryTitle, "Open Tamsel Voice");
    // Still busy while the pasted state shows.
    EXPECT_FALSE(footer.primaryEnabled);
    EXPECT_FALSE(footer.showsTryLater);
    EXPECT_FALSE(footer.backEnabled);
    publish(DictationState::Idle{});
    footer = Model::footer(*onboarding_);
    EXPECT_TRUE(footer.primaryEnabled);
    EXPECT_DOUBLE_EQ(footer.primaryOpacity, 1);
    EXPECT_EQ(footer.counter, "2 of 2");
    EXPECT_TRUE(footer.showsBack);
    EXPECT_FALSE(Model::shortcutControlsShown(*onboarding_));
    Model::Status status = Model::status(*onboarding_);
    // The field already holds "Hello there.", so showing the result as well would print the words
    // twice.
    EXPECT_EQ(status.resultText, std::nullopt);
    EXPECT_EQ(status.mark, Model::Status::Mark::checkmark);
    EXPECT_EQ(status.lines,
              std::vector<std::string>{"Your words are ready. Try your next sentence in any app."});
    EXPECT_EQ(Model::header(*onboarding_),
              (Model::Header{"Your words, ready.", "The same shortcut works wherever you type."}));

    // Copied: the words show above the line.
    publish(DictationState::Listening{});
    // "Copy me." has 8 characters. The field still holds "Hello there.", which does not contain
    // them, so the status has to show the words itself.
    publish(DictationState::Copied{8}, "Copy me.");
    publish(DictationState::Idle{});
    status = Model::status(*onboarding_);
    EXPECT_EQ(status.resultText, "Copy me.");
    EXPECT_EQ(status.lines, std::vector<std::string>{"Your words are copied. Paste them into any app."});

    // Copied, yet in the practice field: a desktop that does not tell the app its own window took them.
    onboarding_->session.practiceText.set("Hello there. In the field.");
    publish(DictationState::Listening{});
    // The 13 characters of "In the field." are only part of the field's text, after the earlier
    // sentence. Finding them there is enough to change the line.
    publish(DictationState::Copied{13}, "In the field.");
    publish(DictationState::Idle{});
    status = Model::status(*onboarding_);
    EXPECT_EQ(status.lines, std::vector<std::string>{"Your words are ready, and on the clipboard too."});

    // Finishing closes the window and opens the home page.
    int homes = 0;
    onboarding_->openHome = [&homes] { ++homes; };
    Model::primaryAction(*onboarding_);
    // The success from before still counts, so the primary button finishes here instead of
    // continuing.
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(frame_->visible);
}

TEST_F(OnboardingContentModelTest, TryLaterLeavesForTheHomePageOnlyWhileSkippingIsAllowed) {
    toPractice();
    int homes = 0;
    onboarding_->openHome = [&homes] { ++homes; };
    state_.dictation.set(DictationState::Transcribing{});
    // While a dictation is busy "Try later" stays in view but is off, so the footer does not lose
    // a button for a moment.
    EXPECT_TRUE(Model::footer(*onboarding_).showsTryLater);
    EXPECT_FALSE(Model::footer(*onboarding_).tryLaterEnabled);
    // Pressed while disabled; the count of 0 below shows that neither this call nor the primary
    // action after it left the window.
    Model::tryLater(*onboarding_);
    // Finishing is not allowed without a success.
    state_.dictation.set(DictationState::Idle{});
    Model::primaryAction(*onboarding_);
    EXPECT_EQ(homes, 0);
    EXPECT_TRUE(frame_->visible);
    EXPECT_TRUE(Model::footer(*onboarding_).tryLaterEnabled);
    // The dictation is idle now, so the same call that did nothing above closes the window and
    // opens the home page once.
    Model::tryLater(*onboarding_);
    EXPECT_EQ(homes, 1);
    EXPECT_FALSE(frame_->visible);
}

// Escape cancels only where the app's own key tap sees it; the settings' rows say the same.
TEST(OnboardingHintTest, EachSlotHasItsHintAndOnlyTheAppsOwnTapOffersEscape) {
    using platform::ShortcutRoad;
    // The road alone changes the hint, so the desktop family stays `other` and no bound keys are
    // given. Portal and command must not mention Escape, since the app does not see that key
    // there.
    const struct {
        ShortcutRoad road;
        const char* toggle;
    } cases[] = {
        {ShortcutRoad::keyTap, "Press again to finish. Escape cancels."},
        {ShortcutRoad::portal, "Press again to finish."},
        {ShortcutRoad::command, "Press again to finish."},
    };
    for (const auto& item : cases) {
        const ShortcutAccess access{item.road, platform::DesktopFamily::other, std::nullopt};
        // Letting go ends a held dictation on each road, so this hint is the same for the three of
        // them.
        EXPECT_EQ(access.finishHint(Shortcuts::Slot::hold), "Let go to see your words.");
        EXPECT_EQ(access.finishHint(Shortcuts::Slot::toggle), item.toggle);
    }
}

} // namespace
} // namespace tamsel::app::testing
