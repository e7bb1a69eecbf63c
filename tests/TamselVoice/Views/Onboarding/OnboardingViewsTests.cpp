// The onboarding window's content as drawn offscreen: the setup and practice steps, the checklist's
// answers, the practice field during preparation, and the key cap's faces. Renders go to
// $TAMSEL_SCREENSHOTS when that names a folder.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "TamselVoice/Theme/Appearance.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Onboarding/ChecklistRow.h"
#include "TamselVoice/Views/Onboarding/OnboardingContent.h"
#include "TamselVoice/Views/Onboarding/OnboardingFrame.h"
#include "TamselVoice/Views/Pages/HeroKeycap.h"
#include "tests/TamselVoice/State/Onboarding/OnboardingFixture.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

namespace tamsel::app::testing {
namespace {

// Puts a real OnboardingFrame under the onboarding object that the inherited fixture builds, then
// reads the widgets by object name, text and visibility. Tests change state_, permissions_ or the
// fixture's flags, or click a button, and then call pump(), so that queued work and widget updates
// are done before anything is checked. show() opens the window and pumps once. The content widget
// can be replaced or removed while the frame lives on, so content() asks the frame for it each
// time and must not be called once the window has finished.
class OnboardingViewsTest : public OnboardingTest {
protected:
    OnboardingViewsTest() {
        ensureOffscreenApplication();
        auto frame = std::make_unique<OnboardingFrame>();
        // The plain pointer is taken before the move below, which leaves frame empty. From then on
        // the onboarding object has the frame, and window_ only looks at it.
        window_ = frame.get();
        onboarding_ = makeOnboarding(std::move(frame));
        // A fixed hold key, since the practice step names it in its text ("Hold Right Ctrl and
        // talk.").
        state_.holdShortcut.set(*Shortcut::fromSpec("right-ctrl"));
    }

    // Runs the inherited queue and executor along with the widgets. A check made before this may
    // still see the previous state.
    void pump() { settleWidgets(queue_, executor_); }

    void show() {
        onboarding_->show();
        pump();
    }

    // Dereferences without a check. Where the content may be gone, as after the last step, ask
    // window_->content() instead.
    OnboardingContent& content() { return *window_->content(); }

    // Matches both the type and the object name and gives null when either differs. Callers that
    // dereference the result at once rely on the widget being there.
    template <typename Widget = QWidget> Widget* find(const char* name) {
        return content().findChild<Widget*>(name);
    }

    // The visible labels' texts, top to bottom as laid out.
    std::vector<std::string> visibleTexts() {
        std::vector<std::string> texts;
        for (QLabel* label : content().findChildren<QLabel*>()) {
            // Visibility is asked relative to the content, so a label counts unless it or a parent
            // below the content is hidden, whatever the window's own state.
            if (label->isVisibleTo(&content()) && !label->text().isEmpty()) {
                texts.push_back(label->text().toStdString());
            }
        }
        return texts;
    }

    // Compares whole label texts, not parts of them. A negative check therefore rules out just
    // that exact wording.
    bool shows(const std::string& text) {
        const std::vector<std::string> texts = visibleTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    void screenshot(const std::string& name) {
        const char* folder = std::getenv("TAMSEL_SCREENSHOTS");
        // An unset or empty variable means no file is written, so a normal run leaves nothing
        // behind.
        if (folder && *folder) {
            renderedWidget(*window_).save(
                QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
        }
    }

    // Not owned.
    OnboardingFrame* window_ = nullptr;
};

TEST_F(OnboardingViewsTest, TheSetupStepShowsTheChecklistAndContinueLeadsToThePracticeStep) {
    // Set before show(), so the first reading of the permissions already finds it missing.
    systemAudio_ = false;
    show();
    EXPECT_EQ(window_->windowTitle(), "Tamsel Voice");
    EXPECT_EQ(window_->size(), QSize(560, 716));
    // Equal limits are what keep the user from resizing the window.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window_->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(content().title()->text(), "Welcome to Tamsel.");
    EXPECT_EQ(find<QLabel>("onboarding-step-counter")->text(), "1 of 2");
    EXPECT_TRUE(shows("Speech recognition runs on your computer."));
    EXPECT_TRUE(shows("Speech is preparing in the background."));
    auto* systemAudio = find<ChecklistRow>("onboarding-row-system-audio-recording");
    ASSERT_NE(systemAudio, nullptr);
    // The missing system audio grant does not hold the user back: the click on Continue further
    // down still reaches the practice step.
    EXPECT_FALSE(systemAudio->granted());
    EXPECT_EQ(systemAudio->button()->text(), "Open Settings");
    EXPECT_TRUE(find<ChecklistRow>("onboarding-row-accessibility")->allowedMark()->isVisibleTo(&content()));
    EXPECT_FALSE(find<QAbstractButton>("onboarding-back")->isVisibleTo(&content()));
    screenshot("onboarding-setup");

    // Speech is still preparing at this point, which does not block the setup step either.
    content().primaryButton()->click();
    pump();
    EXPECT_EQ(onboarding_->session.step.get(), OnboardingSession::Step::practice);
    EXPECT_EQ(find<QLabel>("onboarding-step-counter")->text(), "2 of 2");
    EXPECT_EQ(content().primaryButton()->text(), "Open Tamsel Voice");
    // Dimmed, as no practice dictation has succeeded yet. "Try later" stays enabled as the way
    // past it.
    EXPECT_DOUBLE_EQ(content().primaryOpacity(), 0.38);
    EXPECT_TRUE(find<QAbstractButton>("onboarding-back")->isVisibleTo(&content()));
    EXPECT_TRUE(find<QAbstractButton>("onboarding-try-later")->isEnabled());
}

// sway: the first row says how to bind the command, with no grant to wait for and no setting to open.
TEST_F(OnboardingViewsTest, WhereTheDesktopGivesAppsNoShortcutTheRowShowsTheBindingAndContinueWorks) {
    // Access is not granted, which would normally hold back Continue; the command road below lifts
    // that condition.
    trusted_ = false;
    state_.speech.set(SpeechReadiness::Ready{});
    show();
    // Set after show(), so the row has to change its text and its height in a window that is
    // already open.
    state_.shortcutAccess.set({platform::ShortcutRoad::command, platform::DesktopFamily::sway, std::nullopt});
    pump();
    auto* row = find<ChecklistRow>("onboarding-row-accessibility");
    ASSERT_NE(row, nullptr);
    // Neither the mark nor the button fits here: nothing was granted, and there is no setting to
    // open.
    EXPECT_FALSE(row->allowedMark()->isVisibleTo(&content()));
    EXPECT_FALSE(row->button()->isVisibleTo(&content()));
    EXPECT_TRUE(shows("Shortcut"));
    EXPECT_TRUE(
        shows("This desktop gives apps no shortcut.\nTo hold Ctrl+Alt+D to talk, add to sway\u2019s "
              "config:\nbindsym --no-repeat Ctrl+Alt+d exec tamsel dictation start\nbindsym --release "
              "Ctrl+Alt+d exec tamsel dictation stop"));
    EXPECT_TRUE(shows("Ready to continue."));
    // The row's lines fit the window: Continue is still inside it.
    const QRect primary(content().primaryButton()->mapTo(window_, QPoint(0, 0)),
                        content().primaryButton()->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), window_->size()).contains(primary)) << primary.y();
    // The row grew for its new lines, rather than clipping them.
    EXPECT_GE(row->height(), row->sizeHint().height());
    screenshot("onboarding-setup-sway");
    // trusted_ is still false, so reaching the practice step shows that the command road does not
    // wait for a grant.
    content().primaryButton()->click();
    pump();
    EXPECT_EQ(onboarding_->session.step.get(), OnboardingSession::Step::practice);
}

TEST_F(OnboardingViewsTest, AnUnaskedMicrophoneOffersToAllowAndContinueIsDimAndDoesNothing) {
    // The system has not asked yet, and the second call prepares a refusal for when it does. Both
    // come before show(), which draws the row from them.
    permissions_->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    permissions_->setMicrophoneAnswer(false);
    show();
    auto* microphone = find<ChecklistRow>("onboarding-row-microphone");
    ASSERT_NE(microphone, nullptr);
    EXPECT_EQ(microphone->button()->text(), "Allow Microphone");
    EXPECT_TRUE(shows("Allow Accessibility and Microphone to continue."));
    EXPECT_DOUBLE_EQ(content().primaryOpacity(), 0.38);
    // The button is dim but still takes the click, so the step has to be guarded behind it as
    // well.
    content().primaryButton()->click();
    pump();
    EXPECT_EQ(onboarding_->session.step.get(), OnboardingSession::Step::setup);
    screenshot("onboarding-microphone-unasked");

    // The request is answered with the prepared refusal. Having been asked once, the row offers
    // the settings instead of asking again.
    microphone->button()->click();
    pump();
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
    EXPECT_EQ(microphone->button()->text(), "Open Settings");
}

TEST_F(OnboardingViewsTest, WhileSpeechDownloadsThePracticeFieldIsGoneAndThePercentShows) {
    state_.speech.set(SpeechReadiness::Ready{});
    show();
    // Moves on through the session rather than the button; the assertion stops the test if the
    // step was refused.
    ASSERT_TRUE(onboarding_->continueSetup());
    // Speech falls back from ready to downloading while the practice step is open. The percentage
    // is cut, not rounded: 0.999 is 99.9 percent and shows as 99, so 100 does not appear before
    // the download is complete.
    state_.speech.set(SpeechReadiness::Downloading{0.999});
    pump();
    EXPECT_FALSE(content().practiceField()->isVisibleTo(&content()));
    EXPECT_EQ(find<QLabel>("onboarding-progress-text")->text(), "99% downloaded");
    EXPECT_TRUE(shows("Getting speech ready."));
    EXPECT_EQ(content().title()->text(), "Try your voice.");
    screenshot("onboarding-downloading");

    // The field comes back in the same window without another step.
    state_.speech.set(SpeechReadiness::Ready{});
    pump();
    EXPECT_TRUE(content().practiceField()->isVisibleTo(&content()));
    EXPECT_EQ(content().practiceField()->accessibleName(), "Your first dictated sentence");
    EXPECT_TRUE(shows("Hold Right Ctrl and talk."));
    EXPECT_TRUE(shows("Let go to see your words."));
    screenshot("onboarding-practice-ready");
}

// Under Wayland the practice's cap shows the keys the desktop bound, and its hint offers no Escape, which
// only the app's own key tap sees; with nothing bound, the cap is empty beside the command's line.
TEST_F(OnboardingViewsTest, ThePracticeShowsTheDesktopsKeysWhereTheDesktopHoldsThem) {
    state_.speech.set(SpeechReadiness::Ready{});
    // Only a toggle key is bound, so the wording is press and press again, although the fixture
    // also set a hold shortcut. The desktop's own name for the keys goes on the cap unchanged.
    state_.shortcutAccess.set({platform::ShortcutRoad::portal, platform::DesktopFamily::kde,
                               std::map<std::string, std::string>{{"toggle", "Meta+Space"}}});
    toPractice();
    pump();
    EXPECT_EQ(find<HeroKeycap>("hero-keycap")->keyText().toStdString(), "Meta+Space");
    EXPECT_TRUE(shows("Press Meta+Space to start."));
    EXPECT_TRUE(shows("Press again to finish."));
    EXPECT_FALSE(shows("Press again to finish. Escape cancels."));

    // nullopt stands for no keys known from the desktop. The open step must drop "Meta+Space" from
    // the cap, not keep the last value.
    state_.shortcutAccess.set(
        {platform::ShortcutRoad::command, platform::DesktopFamily::gnome, std::nullopt});
    pump();
    EXPECT_EQ(find<HeroKeycap>("hero-keycap")->keyText().toStdString(), "");
    EXPECT_TRUE(
        shows("Press the key you bound to \u201ctamsel dictation toggle\u201d in Settings, Keyboard to "
              "start."));
}

TEST_F(OnboardingViewsTest, APastedSuccessFillsTheFieldACopiedOneShowsItsText) {
    toPractice();
    pump();
    // The paste lands in the field as in any other application.
    content().practiceField()->setPlainText("Let\u2019s make some time for good ideas.");
    pump();
    EXPECT_EQ(onboarding_->session.practiceText.get(), "Let\u2019s make some time for good ideas.");
    // One dictation from start to end. The state is back at Idle before the checks, so the success
    // has to outlast the Pasted state that brought it.
    publish(DictationState::Listening{});
    // 36 matches the sentence's length in characters, with the curly apostrophe counted as one.
    publish(DictationState::Pasted{36, std::nullopt}, "Let\u2019s make some time for good ideas.");
    publish(DictationState::Idle{});
    pump();
    EXPECT_EQ(content().title()->text(), "Your words, ready.");
    // The pasted words already stand in the practice field, so no separate label repeats them.
    EXPECT_EQ(find<QLabel>("onboarding-result"), nullptr);
    EXPECT_FALSE(find<QAbstractButton>("onboarding-try-later")->isVisibleTo(&content()));
    EXPECT_FALSE(find<QAbstractButton>("onboarding-change-shortcut")->isVisibleTo(&content()));
    EXPECT_DOUBLE_EQ(content().primaryOpacity(), 1);
    screenshot("onboarding-success");

    // A second dictation in the same step replaces the first result. A copied text never reached
    // the field, so it needs a label of its own.
    publish(DictationState::Listening{});
    publish(DictationState::Copied{8}, "Copy me.");
    publish(DictationState::Idle{});
    pump();
    ASSERT_NE(find<QLabel>("onboarding-result"), nullptr);
    EXPECT_EQ(find<QLabel>("onboarding-result")->text(), "Copy me.");
    EXPECT_TRUE(shows("Your words are copied. Paste them into any app."));
    screenshot("onboarding-copied");

    // The practice is done, so the button now finishes the onboarding: the window hides and its
    // content is dropped. The last check therefore asks window_ and not content().
    content().primaryButton()->click();
    pump();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->content(), nullptr);
}

TEST_F(OnboardingViewsTest, TheCloseButtonWaitsForABusyDictation) {
    toPractice();
    state_.dictation.set(DictationState::Transcribing{});
    pump();
    // The qualified call goes straight to QWidget's close, which sends a close event as the
    // window's own close button does.
    window_->QWidget::close();
    pump();
    EXPECT_TRUE(window_->isVisible());
    state_.dictation.set(DictationState::Idle{});
    // The refused attempt is not relied on to take effect later; the window is asked again once
    // the dictation is idle.
    window_->QWidget::close();
    pump();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(OnboardingViewsTest,
       ComingBackToTheWindowRereadsThePermissionsAndTheFieldTakesTheFocusOnceSpeechIsThere) {
    systemAudio_ = false;
    state_.speech.set(SpeechReadiness::Downloading{0.2});
    show();
    auto* systemAudio = find<ChecklistRow>("onboarding-row-system-audio-recording");
    ASSERT_FALSE(systemAudio->granted());
    // Granted in the desktop's settings meanwhile; the user comes back to the window.
    QWidget elsewhere;
    // Another window has to be active first, or activating the onboarding window would be no
    // change and would trigger no new reading.
    elsewhere.show();
    elsewhere.activateWindow();
    pump();
    // Changed only after the other window has settled, so the new value can come from nothing but
    // the return to the window.
    systemAudio_ = true;
    window_->activateWindow();
    pump();
    // If the platform did not move the activation, the checks below would fail for an unrelated
    // reason, so the test stops here.
    ASSERT_EQ(QApplication::activeWindow(), window_);
    EXPECT_TRUE(systemAudio->granted());
    EXPECT_TRUE(systemAudio->allowedMark()->isVisibleTo(&content()));

    ASSERT_TRUE(onboarding_->continueSetup());
    pump();
    // While speech downloads, the field is not shown and cannot hold the focus. It takes it by
    // itself once speech is ready, with no click.
    EXPECT_FALSE(content().practiceField()->hasFocus());
    state_.speech.set(SpeechReadiness::Ready{});
    pump();
    EXPECT_TRUE(content().practiceField()->hasFocus());
    // Recording a shortcut takes the focus off the field; ending it gives it back.
    state_.beginRecording(Shortcuts::Slot::hold);
    pump();
    EXPECT_FALSE(content().practiceField()->hasFocus());
    state_.endRecording();
    pump();
    EXPECT_TRUE(content().practiceField()->hasFocus());
}

TEST_F(OnboardingViewsTest, TheDarkAppearanceRedrawsTheContentAndKeepsWhatWasTyped) {
    toPractice();
    pump();
    content().practiceField()->setPlainText("Kept.");
    pump();
    // Kept only to compare addresses. The old content may be destroyed by the pump below, so it
    // must not be dereferenced after that.
    OnboardingContent* before = window_->content();
    ThemeEnvironment::setAppearance(window_, Appearance::dark);
    pump();
    ASSERT_NE(window_->content(), nullptr);
    EXPECT_NE(window_->content(), before);
    // content() now returns the new widget, so the typed text must have been carried over from
    // outside the old field.
    EXPECT_EQ(content().practiceField()->toPlainText(), "Kept.");
    // A point on the bare page, compared with a tolerance, because rendering need not hit the
    // palette colour exactly.
    const QColor page = renderedWidget(*window_).pixelColor(280, 600);
    EXPECT_TRUE(colorsNear(page, Palette::page.resolve(Appearance::dark))) << page.name().toStdString();
    screenshot("onboarding-dark");
}

TEST(HeroKeycapTest, TheFnKeyDrawsItsOwnFaceOthersTheirTextNoneAnEmptyCap) {
    ensureOffscreenApplication();
    HeroKeycap fn(Shortcut::fn(), 70);
    EXPECT_TRUE(fn.drawsFnKey());
    EXPECT_EQ(fn.keyText(), "fn");
    HeroKeycap ctrl(*Shortcut::fromSpec("right-ctrl"), 70);
    EXPECT_FALSE(ctrl.drawsFnKey());
    EXPECT_EQ(ctrl.keyText(), "Right Ctrl");
    // No shortcut at all must still give a cap, with an empty text.
    HeroKeycap none(std::nullopt, 70);
    EXPECT_EQ(none.keyText(), "");
    // The cap's face is lit; its corners stay clear.
    const QImage image = renderedWidget(none);
    // The cap is drawn inside a margin left for its shadow, so its face begins this far in from
    // the image's edge.
    const int edge = int(HeroKeycap::shadowMargin);
    // Halfway across and 10 pixels below the top of the face, where white is expected to within 6.
    EXPECT_TRUE(colorsNear(image.pixelColor(image.width() / 2, edge + 10), QColor(255, 255, 255), 6));
    // The corner of the cap's square lies outside its rounding, so the pixel there is not fully
    // opaque.
    EXPECT_LT(image.pixelColor(edge, edge).alpha(), 255);
    // An empty cap and a labelled one differ only by the legend.
    EXPECT_NE(renderedWidget(ctrl), image);
    // The fn face must also differ from an ordinary text legend, as the flag alone would not show
    // that it is drawn.
    EXPECT_NE(renderedWidget(fn), renderedWidget(ctrl));
}

} // namespace
} // namespace tamsel::app::testing
