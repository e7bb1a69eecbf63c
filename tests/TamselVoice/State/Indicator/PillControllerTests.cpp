/*
 * Drives a PillController against a fake desktop, a captured log and a clock the tests advance,
 * and checks how its window is shown, placed, faded and rebuilt. A test changes tracked state such
 * as the dictation or the notch setting, calls settle(), then reads the controller's fields, the
 * fake window and the log. The generation number ties these together: showing, hiding and
 * switching placement each raise it by one, and a finished fade-out takes the window off only if
 * its generation is still current. The controller is built on the first pill() call, so anything
 * it must find at start is set before that.
 */
#include "TamselVoice/State/Indicator/PillController.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"
#include "tests/TamselVoice/State/Indicator/FakeIndicatorDesktop.h"

namespace tamsel::app::testing {
namespace {

using Kind = PillRow::Kind;

// The two areas beside the notch end at 662 and begin at 850, so the notch itself is the 188 wide
// gap between them.
platform::ScreenInfo pillNotchScreen() {
    return {{0, 0, 1512, 982}, 1, 32, platform::Rect{0, 950, 662, 32}, platform::Rect{850, 950, 662, 32}};
}

// With no areas beside a notch, asking for the notch here ends in the noValidNotch fallback.
platform::ScreenInfo pillPlainScreen(std::uint32_t number = 1, platform::Rect frame = {0, 0, 1440, 900}) {
    return {frame, number, 0, std::nullopt, std::nullopt};
}

class PillControllerTest : public AppStateTest {
protected:
    PillControllerTest() { desktop_.fakeScreens.setScreens({pillPlainScreen()}); }

    // Later calls return the same started controller. The setting is passed as a function reading
    // notch_, so the controller sees its value at the time of the read, not at construction.
    PillController& pill() {
        if (!pill_) {
            pill_ = std::make_unique<PillController>(
                state_, [this] { return notch_.get(); }, desktop_, queue_, clock_);
            pill_->start();
        }
        return *pill_;
    }
    // The cast holds because the desktop is the fake one. Fetch the window again after a refresh
    // that may rebuild it, since a kept reference would still mean the old one.
    FakeIndicatorWindow& window() { return static_cast<FakeIndicatorWindow&>(*pill().window()); }
    // Only the lines for an appearance are kept, in log order; the "indicator panel rebuilt" lines
    // have another prefix and drop out.
    std::vector<std::string> shownLines() const {
        std::vector<std::string> lines;
        for (const std::string& message : log_.messages()) {
            if (message.starts_with("indicator shown ")) {
                lines.push_back(message);
            }
        }
        return lines;
    }
    void listen(bool handsFree = false, float level = -30) {
        state_.dictation.set(DictationState::Listening{level, handsFree});
        settle();
    }
    // The setting, read tracked as the settings model's field would be.
    ObservationRegistrar settingsRegistrar_;
    // Takes the registrar in its constructor, so it has to be declared after it.
    Tracked<bool> notch_{settingsRegistrar_, false};

    platform::LogCapture log_;
    FakeIndicatorDesktop desktop_;
    // Declared last so that it is destroyed first, while the desktop, the log and the setting it
    // was given still exist.
    std::unique_ptr<PillController> pill_;
};

TEST_F(PillControllerTest, ARefreshWithoutARowWhileHiddenChangesNothing) {
    PillController& controller = pill();
    EXPECT_FALSE(controller.isShown.get());
    EXPECT_EQ(controller.generation.get(), 0);
    EXPECT_FALSE(window().orderedIn);
    EXPECT_TRUE(window().fades.empty());
    // Starting registers the observers at once, before there is any row to show.
    EXPECT_EQ(controller.observers.get().size(), 2u);
}

// The show takes generation 1 and the hide generation 2. When the fade-out ends, its 2 still
// equals the current generation, so the window is ordered out and the drawn row and display are
// cleared.
TEST_F(PillControllerTest, ShowHideAndACompletedFadeTakeTheWindowOff) {
    PillController& controller = pill();
    listen();
    EXPECT_TRUE(controller.isShown.get());
    EXPECT_TRUE(window().orderedIn);
    ASSERT_EQ(window().fades.size(), 1u);
    EXPECT_TRUE(window().fades[0].easeOut);
    window().finishFades();
    EXPECT_EQ(window().alphaValue, 1);

    state_.dictation.set(DictationState::Idle{});
    settle();
    EXPECT_FALSE(controller.isShown.get());
    // The last row keeps drawing while the fade runs.
    EXPECT_TRUE(controller.drawnRow.get());
    window().finishFades();
    settle();
    EXPECT_EQ(controller.generation.get(), 2);
    EXPECT_EQ(controller.life().appeared->generation, 1);
    EXPECT_EQ(controller.life().fadeStarted->generation, 2);
    EXPECT_EQ(controller.life().fadeEnded->generation, 2);
    EXPECT_FALSE(controller.life().fadeEndedStale);
    EXPECT_FALSE(window().orderedIn);
    EXPECT_FALSE(controller.drawnRow.get());
    EXPECT_FALSE(controller.displayID.get());
}

// Generations run 1 for listening, 2 for the hide and 3 for the notice. The fade-out of 2 ends
// when 3 is current, so it is only recorded as stale; acting on it would take down the window that
// now shows the notice.
TEST_F(PillControllerTest, ShowingAgainBeforeTheFadeEndsLeavesTheWindowUpAndRecordsAStaleFade) {
    PillController& controller = pill();
    listen();
    state_.dictation.set(DictationState::Idle{});
    settle();
    state_.notice.set("Saved");
    settle();
    EXPECT_EQ(controller.generation.get(), 3);
    window().finishFades();
    settle();
    EXPECT_EQ(controller.life().fadeEndedStale->generation, 2);
    // Stays empty because the only fade-out that finished was a stale one.
    EXPECT_FALSE(controller.life().fadeEnded);
    EXPECT_EQ(controller.life().appeared->generation, 3);
    EXPECT_EQ(controller.life().appearedKind, Kind(Kind::notice));
    EXPECT_TRUE(window().orderedIn);
    EXPECT_EQ(controller.drawnRow.get(), PillRow(FallbackRow(FallbackRow::Notice{"Saved"})));
    // The stale fade must not clear the display either, or the notice would lose the screen it is
    // on.
    EXPECT_EQ(controller.displayID.get(), 1u);
}

// An appearance is counted by the window coming up, not by what it draws. Going from listening to
// transcribing keeps generation 1, starts no fade and logs no second line; going from level -30 to
// -20 keeps the kind too, so not even kindChanged is set.
TEST_F(PillControllerTest, AKindChangeIsRecordedWithoutAFadeAndALevelChangeRecordsNothing) {
    PillController& controller = pill();
    listen(false, -30);
    // Empties the list of running fades, so that the empty list checked further down proves the
    // kind change started none.
    window().finishFades();
    listen(false, -20);
    EXPECT_FALSE(controller.life().kindChanged);
    // Moves the clock off the instant of the appearance, so the recorded time can only be that of
    // the kind change.
    clock_->advance(std::chrono::milliseconds(5));
    state_.dictation.set(DictationState::Transcribing{});
    settle();
    EXPECT_EQ(controller.generation.get(), 1);
    EXPECT_TRUE(window().fades.empty());
    ASSERT_TRUE(controller.life().kindChanged);
    EXPECT_EQ(controller.life().kindChanged->generation, 1);
    EXPECT_EQ(controller.life().kindChanged->at, clock_->now());
    EXPECT_EQ(controller.life().changedKind, Kind(Kind::dictationTranscribing));
    EXPECT_EQ(shownLines().size(), 1u);
}

TEST_F(PillControllerTest, SwitchingToTheNotchIsANewAppearanceLoggedAtTheNotch) {
    desktop_.fakeScreens.setScreens({pillNotchScreen()});
    PillController& controller = pill();
    listen();
    window().finishFades();
    notch_.set(true);
    settle();
    EXPECT_EQ(controller.generation.get(), 2);
    // The window starts again from transparent, with one new fade, although it was already fully
    // up as a pill.
    EXPECT_EQ(window().alphaValue, 0);
    ASSERT_EQ(window().fades.size(), 1u);
    const NotchGeometry* geometry = controller.placement.get().notchGeometry();
    ASSERT_NE(geometry, nullptr);
    // The frame covers the 188 wide notch and 48 on either side: 662 - 48 = 614 and 188 + 96 =
    // 284. It is 34 high, 2 more than the notch, and touches the top of the screen: 982 - 34 =
    // 948.
    EXPECT_EQ(window().frameValue, (platform::Rect{614, 948, 284, 34}));
    EXPECT_EQ(window().levelValue, PillController::notchLevel);
    EXPECT_FALSE(window().shadow);
    std::vector<std::string> lines = shownLines();
    ASSERT_EQ(lines.size(), 2u);
    // The first appearance chooses its display through the menu bar; the second keeps the one
    // already latched. The pill's x is (1512 - 200) / 2 = 656.
    EXPECT_EQ(lines[0], "indicator shown row=listen placement=pill display=1 via=menuBar fallback=none "
                        "frame={{656, 12}, {200, 36}} activeSpace=true screens=1");
    EXPECT_EQ(lines[1], "indicator shown row=listen placement=notch display=1 via=latched fallback=none "
                        "frame={{614, 948}, {284, 34}} activeSpace=true screens=1");
}

// The screen here has no notch either, yet the first reason given is rowRequiresPill: what the row
// needs is settled before the screen is considered. Only a row that may use the notch gets as far
// as noValidNotch.
TEST_F(PillControllerTest, NotchFallbacksAreRecordedAndLogged) {
    notch_.set(true);
    PillController& controller = pill();
    // A recording meeting with its notepad closed needs the pill.
    platform::UUID id = platform::UUID::random();
    state_.activeMeeting.set(
        ActiveMeeting{id, "Sync", platform::Date::fromSecondsSince1970(1e9), Meeting::State::recording});
    state_.notepadClosedID.set(id);
    settle();
    EXPECT_EQ(controller.fallbackReason.get(), "rowRequiresPill");
    EXPECT_EQ(controller.indicatorSnapshot().fallback,
              PillSnapshot::Fallback(PillSnapshot::Fallback::rowRequiresPill));
    EXPECT_EQ(controller.placement.get(), IndicatorPlacement::bottom());
    ASSERT_EQ(shownLines().size(), 1u);
    // The space at the end of the text makes the whole value match, not just its beginning.
    EXPECT_NE(shownLines()[0].find("row=meeting placement=pill "), std::string::npos);
    EXPECT_NE(shownLines()[0].find(" fallback=rowRequiresPill "), std::string::npos);

    // A dictation on a screen without a notch.
    state_.activeMeeting.set(std::nullopt);
    listen();
    EXPECT_EQ(controller.fallbackReason.get(), "noValidNotch");
    EXPECT_EQ(controller.placement.get(), IndicatorPlacement::bottom());
}

TEST_F(PillControllerTest, TheBottomPillIsAtLeastThirtySixHighAndCentredTwelveUp) {
    PillController& controller = pill();
    // The window already exists at this point, before anything is shown, so its content size can
    // be set ahead of the first placement.
    desktop_.made[0]->fitting = IndicatorWindow::Size{200, 30};
    listen();
    // The content is 30 high and is raised to 36. Centring gives x = (1440 - 200) / 2 = 620.
    EXPECT_EQ(window().frameValue, (platform::Rect{620, 12, 200, 36}));
    EXPECT_EQ(window().levelValue, PillController::bottomLevel);
    EXPECT_TRUE(window().shadow);
    window().fitting = IndicatorWindow::Size{240, 40};
    // A changed content size is taken up through requestFit() and the settle() after it. The
    // height of 40 is above the minimum and is kept, and x becomes (1440 - 240) / 2 = 600.
    controller.requestFit();
    settle();
    EXPECT_EQ(window().frameValue, (platform::Rect{600, 12, 240, 40}));
}

// On a 1280 x 800 screen the first run's window, 560 x 716 and a title bar, centred, reaches within 42 of
// the bottom: the pill moves aside rather than cover its buttons, and back once the window is gone.
TEST_F(PillControllerTest, TheBottomPillNeverCoversTheWindowTheUserMustClick) {
    desktop_.fakeScreens.setScreens({pillPlainScreen(1, {0, 0, 1280, 800})});
    PillController& controller = pill();
    desktop_.made[0]->fitting = IndicatorWindow::Size{200, 30};
    listen();
    EXPECT_EQ(window().frameValue, (platform::Rect{540, 12, 200, 36}));
    // Only the origin varies between cases; the pill stays 200 by 36 in each.
    struct Case {
        platform::Rect keptClear;
        platform::Point origin;
    };
    // Centred, the pill spans x 540 to 740 and y 12 to 48. Moving aside leaves a gap of 12: right
    // of the first window is 360 + 560 + 12 = 932; left of the second is 700 - 12 - 200 = 488, as
    // 1272 + 200 would pass 1280; above the third is 42 + 600 + 12 = 654. Above the fourth would
    // start at 812, off the screen. The fifth begins at 60, exactly 12 over the pill, which is
    // enough.
    for (const Case& example : {
             Case{{360, 42, 560, 746}, {932, 12}},  // beside it, on the right
             Case{{700, 42, 560, 746}, {488, 12}},  // on the left, where the right has no room
             Case{{40, 42, 1200, 600}, {540, 654}}, // above a window as wide as the screen
             Case{{0, 0, 1280, 800}, {540, 12}},    // a window covering the screen: centred after all
             Case{{360, 60, 560, 700}, {540, 12}},  // a window clear of the pill: centred
         }) {
        desktop_.keptClear = example.keptClear;
        controller.requestFit();
        settle();
        EXPECT_EQ(window().frameValue, (platform::Rect{example.origin.x, example.origin.y, 200, 36}))
            << example.keptClear.x << ", " << example.keptClear.y;
    }
    desktop_.keptClear.reset();
    controller.requestFit();
    settle();
    EXPECT_EQ(window().frameValue, (platform::Rect{540, 12, 200, 36}));
}

// The display is latched when the indicator appears and chosen afresh only when listening starts.
// Moving on to transcribing therefore leaves the pill on screen 1, even with the pointer on screen
// 2.
TEST_F(PillControllerTest, ANewListeningStartMovesTheIndicatorToTheWorkingScreen) {
    platform::ScreenInfo a = pillPlainScreen(1);
    platform::ScreenInfo b = pillPlainScreen(2, {1440, 0, 1920, 1080});
    desktop_.fakeScreens.setScreens({a, b});
    PillController& controller = pill();
    listen();
    EXPECT_EQ(controller.displayID.get(), 1u);
    // The pointer on B: a shown indicator stays on its display until a new listening start.
    desktop_.fakeScreens.setMouseLocation({2000, 500});
    state_.dictation.set(DictationState::Transcribing{});
    settle();
    EXPECT_EQ(controller.displayID.get(), 1u);
    // The state was transcribing, so this counts as a new start, unlike a change of level within
    // listening.
    listen();
    EXPECT_EQ(controller.displayID.get(), 2u);
    // The centre of screen 2, less half the pill's width: 2300.
    EXPECT_EQ(window().frameValue.x, 1440 + 960 - 100);
}

// No settle() comes between a notification and the checks, so the refresh has to happen within the
// notification itself.
TEST_F(PillControllerTest, ScreenAndWorkspaceNotificationsRefresh) {
    PillController& controller = pill();
    listen();
    // The latched display goes away; another takes its place.
    desktop_.fakeScreens.setScreens({pillPlainScreen(9, {0, 0, 1000, 800})});
    FakeIndicatorDesktop::fire(desktop_.screenObservers);
    EXPECT_EQ(controller.displayID.get(), 9u);
    // Centred on the new display: (1000 - 200) / 2 = 400.
    EXPECT_EQ(window().frameValue.x, 400);
    desktop_.fakeScreens.setScreens({pillPlainScreen(9, {0, 0, 1200, 800})});
    // The display number stays 9 and only its width changes, so x moves to (1200 - 200) / 2 = 500
    // without a new display being chosen.
    FakeIndicatorDesktop::fire(desktop_.spaceObservers);
    EXPECT_EQ(window().frameValue.x, 500);
}

TEST_F(PillControllerTest, TheMouseIsTakenOnlyWhereTheRowHasButtons) {
    desktop_.fakeScreens.setScreens({pillNotchScreen()});
    PillController& controller = pill();
    // Hands-free at the bottom: the whole window takes the mouse, no monitors.
    listen(true);
    EXPECT_FALSE(window().ignoresMouse);
    EXPECT_EQ(desktop_.pointerMonitorsAdded, 0);

    // At the notch: monitors once, the mouse only over a button.
    notch_.set(true);
    settle();
    listen(true, -20);
    // One local and one global monitor. The count is still 2 after the refresh for the new level,
    // so a refresh does not add them again.
    EXPECT_EQ(desktop_.pointerMonitorsAdded, 2);
    EXPECT_TRUE(controller.localPointer.get());
    EXPECT_TRUE(controller.globalPointer.get());
    // The buttons sit on either side of the wing's centre: 12 to the left and 12 to the right hit
    // one, while the centre itself falls between them and lets the mouse through.
    const platform::Rect wing = controller.placement.get().notchGeometry()->leftWing;
    double midX = wing.x + wing.width / 2;
    double midY = wing.y + wing.height / 2;
    desktop_.movePointer({midX - 12, midY});
    EXPECT_FALSE(window().ignoresMouse);
    // Moving about within one button must not write the flag again; it is set only when the answer
    // changes.
    int writes = window().mouseFlagWrites;
    desktop_.movePointer({midX - 13, midY + 1});
    EXPECT_EQ(window().mouseFlagWrites, writes);
    desktop_.movePointer({midX, midY});
    EXPECT_TRUE(window().ignoresMouse);
    desktop_.movePointer({midX + 12, midY});
    EXPECT_FALSE(window().ignoresMouse);

    // Listening without hands-free at the notch: no monitors, the mouse passes.
    listen(false);
    EXPECT_FALSE(controller.localPointer.get());
    EXPECT_TRUE(desktop_.pointerMonitors.empty());
    EXPECT_TRUE(window().ignoresMouse);

    // Cancelled carries undo: taken at both placements.
    state_.dictation.set(DictationState::Cancelled{});
    settle();
    EXPECT_FALSE(window().ignoresMouse);
    notch_.set(false);
    settle();
    EXPECT_FALSE(window().ignoresMouse);

    // Fading out: passes, whatever the row.
    state_.dictation.set(DictationState::Idle{});
    settle();
    EXPECT_FALSE(controller.isShown.get());
    EXPECT_TRUE(window().ignoresMouse);
}

// The rebuild is limited to one per appearance because the new window may be off the active space
// as well, as it is here. Without that limit each refresh would replace the window again.
TEST_F(PillControllerTest, AWindowOffTheActiveSpaceIsRebuiltOncePerAppearance) {
    // Must come before pill(), which makes the first window.
    desktop_.newWindowsOnActiveSpace = false;
    PillController& controller = pill();
    state_.dictation.set(DictationState::Cancelled{});
    settle();
    ASSERT_EQ(desktop_.made.size(), 2u);
    ASSERT_EQ(desktop_.released.size(), 1u);
    FakeIndicatorDesktop::Released old = desktop_.released[0];
    FakeIndicatorWindow& fresh = *desktop_.made[1];
    EXPECT_EQ(controller.window(), &fresh);
    EXPECT_EQ(old.number, 100);
    EXPECT_TRUE(old.closed);
    EXPECT_FALSE(old.orderedIn);
    // The content moves from the old window to the new one, so it is held by exactly one of them.
    EXPECT_EQ(old.content, 0);
    EXPECT_EQ(fresh.content, 1);
    EXPECT_TRUE(fresh.orderedIn);
    EXPECT_EQ(fresh.frameValue, (platform::Rect{620, 12, 200, 36}));
    EXPECT_EQ(fresh.levelValue, PillController::bottomLevel);
    EXPECT_TRUE(fresh.shadow);
    EXPECT_FALSE(fresh.ignoresMouse);
    // Rebuilt before the fade-in starts: its alpha is the appearance's 0.
    EXPECT_EQ(fresh.alphaValue, 0);
    int rebuilt = 0;
    for (const std::string& message : log_.messages()) {
        if (message.starts_with("indicator panel rebuilt ")) {
            // after=false tells that the rebuilt window did not land on the active space either.
            EXPECT_EQ(message,
                      "indicator panel rebuilt reason=offActiveSpace before=false after=false screens=1");
            ++rebuilt;
        }
    }
    EXPECT_EQ(rebuilt, 1);

    // Still off the active space on the next refresh of this appearance: no second rebuild.
    state_.notice.set("Later");
    state_.dictation.set(DictationState::Copied{3});
    settle();
    EXPECT_EQ(desktop_.made.size(), 2u);

    // A new appearance may rebuild again.
    state_.dictation.set(DictationState::Idle{});
    state_.notice.set(std::nullopt);
    settle();
    // No fade is finished in this test, so it is the new appearance that allows another rebuild,
    // not the old window having gone off.
    state_.dictation.set(DictationState::Cancelled{});
    settle();
    EXPECT_EQ(desktop_.made.size(), 3u);
}

// The controller's own fields are copied, while the panel part is read from the window: number 100
// and the frame it has at that moment.
TEST_F(PillControllerTest, TheSnapshotCopiesTheControllersStateAndSamplesItsWindow) {
    PillController& controller = pill();
    // Puts a mark with sequence 7 into the state beforehand, to show that the snapshot carries the
    // dictation's marks along.
    state_.dictationMarks.record(DictationState::Listening{-30, false}, 7, clock_->now());
    listen();
    PillSnapshot snapshot = controller.indicatorSnapshot();
    EXPECT_EQ(snapshot.at, clock_->now());
    EXPECT_TRUE(snapshot.isShown);
    EXPECT_EQ(snapshot.generation, 1);
    EXPECT_TRUE(snapshot.wasListening);
    EXPECT_EQ(snapshot.liveKind, Kind(Kind::dictationListening));
    EXPECT_EQ(snapshot.drawnKind, Kind(Kind::dictationListening));
    EXPECT_FALSE(snapshot.notch);
    EXPECT_FALSE(snapshot.fallback);
    EXPECT_EQ(snapshot.displayID, 1u);
    EXPECT_EQ(snapshot.life, controller.life());
    ASSERT_TRUE(snapshot.marks.latest());
    EXPECT_EQ(snapshot.marks.latest()->sequence, 7u);
    EXPECT_EQ(snapshot.panel.windowNumber, 100);
    EXPECT_EQ(snapshot.panel.frame, (platform::Rect{620, 12, 200, 36}));
    EXPECT_EQ(snapshot.panel.order, WindowOrder(WindowOrder::PanelMissing{}));
}

// There is no check at the end: the test passes if neither the old fade callbacks nor a later
// state change reaches into the destroyed controller.
TEST_F(PillControllerTest, NothingRunsOnceTheControllerIsGone) {
    pill();
    listen();
    FakeIndicatorWindow* window = desktop_.made[0];
    window->onDestroy = nullptr;
    state_.dictation.set(DictationState::Idle{});
    settle();
    // Moved out first because the window goes with the controller, while a real fade could still
    // report its end afterwards.
    std::vector<FakeIndicatorWindow::Fade> fades = std::move(window->fades);
    pill_.reset();
    EXPECT_TRUE(desktop_.screenObservers.empty());
    EXPECT_TRUE(desktop_.spaceObservers.empty());
    for (auto& fade : fades) {
        fade.completion();
    }
    state_.notice.set("Later");
    settle();
}

} // namespace
} // namespace tamsel::app::testing
