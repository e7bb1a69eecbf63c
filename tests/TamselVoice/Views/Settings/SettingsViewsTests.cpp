// What the panel's pages show: the permission rows and their actions, the version line and the
// account page's switches.
#include <optional>
#include <vector>

#include <QLabel>
#include <gtest/gtest.h>

#include "Core/Cloud/CloudSwitches.h"
#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Settings/AccountSettingsPage.h"
#include "TamselVoice/Views/Settings/GeneralSettingsPage.h"
#include "TamselVoice/Views/Settings/SettingsSidebar.h"
#include "tests/TamselVoice/Views/Settings/SettingsPanelFixture.h"

namespace tamsel::app::testing {
namespace {

using Pane = platform::PermissionPanes::Pane;

class SettingsViewsTest : public SettingsPanelTest {
protected:
    // Asked for anew at each call through the root view, so no page pointer is kept between tests.
    GeneralSettingsPage& general() { return *root().generalPage(); }
    std::vector<PermissionRow*> permissionRows() {
        return {general().accessibilityRow(), general().microphoneRow(), general().systemAudioRow(),
                general().calendarsRow()};
    }
};

TEST_F(SettingsViewsTest, WithEveryPermissionGrantedFourAllowedMarksAndNoButton) {
    // Calendar access is not among the status sources the fixture fakes. It reaches its row
    // through the app state, so the test has to grant it separately.
    CalendarFeed::Snapshot granted;
    granted.access = CalendarFeed::Access::granted;
    state_.applyCalendar(granted);
    pump();
    for (PermissionRow* row : permissionRows()) {
        EXPECT_TRUE(row->allowed());
        EXPECT_TRUE(row->button()->isHidden());
    }
    // Withdrawn meanwhile, a refresh brings the button back.
    systemAudio_ = false;
    // The flag is a plain bool that tells nobody of its change. The row follows only once the
    // refresh has read the sources again.
    settings_.refresh();
    pump();
    EXPECT_FALSE(general().systemAudioRow()->allowed());
    EXPECT_EQ(general().systemAudioRow()->button()->text(), "Open Settings");
    general().systemAudioRow()->button()->click();
    // Comparing the whole list also shows that the click opened one pane and that nothing earlier
    // in the test opened another.
    EXPECT_EQ(panes_->opened(), std::vector<Pane>{Pane::systemAudio});
}

// The toggle row offers Escape only where the app's own key tap sees it, and follows the road as the
// session learns it.
TEST_F(SettingsViewsTest, TheShortcutRowsSayOnlyWhatTheSessionsRoadCanDo) {
    // Compares the whole text of a label, so "Press again to finish." is not found inside "Press
    // again to finish. Escape cancels." and the two expectations below can be opposites. Labels
    // that are hidden are searched too.
    const auto shows = [this](const QString& text) {
        for (const QLabel* label : general().findChildren<QLabel*>()) {
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    };
    using platform::ShortcutRoad;
    const struct {
        ShortcutRoad road;
        bool escape;
    } cases[] = {{ShortcutRoad::portal, false}, {ShortcutRoad::keyTap, true}, {ShortcutRoad::command, false}};
    // The cases run on one live page, so their order matters: the Escape sentence is absent for
    // portal, has to appear for keyTap and has to go again for command.
    for (const auto& item : cases) {
        SCOPED_TRACE(static_cast<int>(item.road));
        state_.shortcutAccess.set({item.road, platform::DesktopFamily::kde, std::nullopt});
        pump();
        EXPECT_TRUE(shows("Hold to record. Let go to see your words."));
        EXPECT_EQ(shows("Press again to finish. Escape cancels."), item.escape);
        EXPECT_EQ(shows("Press again to finish."), !item.escape);
    }
}

TEST_F(SettingsViewsTest, TheMicrophoneOffersToAllowOnlyBeforeTheFirstAnswer) {
    // Both the undecided state and the coming refusal are set before the click. The refresh is
    // needed because the page has already been built with the microphone granted.
    permissions_->setMicrophoneAuthorization(platform::CaptureAuthorization::notDetermined);
    permissions_->setMicrophoneAnswer(false);
    settings_.refresh();
    pump();
    PermissionRow* row = general().microphoneRow();
    EXPECT_EQ(row->button()->text(), "Allow Microphone");
    row->button()->click();
    pump();
    // One click asks once and is answered with no. The row then offers the settings instead, but
    // that same click must not open the pane as well.
    EXPECT_EQ(permissions_->microphoneRequests(), 1);
    EXPECT_EQ(row->button()->text(), "Open Settings");
    EXPECT_TRUE(panes_->opened().empty());
}

// The cases cover both ways to the pane. Denied goes there with 0 requests, undecided and then
// denied goes there after 1 request, and undecided and then granted makes 1 request and opens
// nothing.
TEST_F(SettingsViewsTest, TheCalendarsRowOpensThePaneWhenDeniedAndAsksFirstWhenUndecided) {
    struct CalendarCase {
        CalendarFeed::Access before;
        std::optional<CalendarFeed::Access> answer;
        int requests;
        std::vector<Pane> opened;
    };
    const std::vector<CalendarCase> cases = {
        {CalendarFeed::Access::denied, std::nullopt, 0, {Pane::calendars}},
        {CalendarFeed::Access::notDetermined, CalendarFeed::Access::denied, 1, {Pane::calendars}},
        {CalendarFeed::Access::notDetermined, CalendarFeed::Access::granted, 1, {}},
    };
    for (const CalendarCase& calendarCase : cases) {
        CalendarFeed::Snapshot before;
        before.access = calendarCase.before;
        state_.applyCalendar(before);
        // Each case gets its own recorder, since a pane opened in the first case would otherwise
        // still be in the list compared in the second. The fixture's destructor uninstalls
        // whichever one is in place last.
        auto panes = std::make_shared<platform::FakePermissionPanes>();
        platform::PermissionPanes::install(panes);
        int requests = 0;
        // The requester stands in for the system's question and answers before it returns, so the
        // checks below need no pump. The denied case has no answer to give, because its requester
        // is expected not to run.
        GeneralSettingsPage::calendarAction(state_, [&](std::function<void(CalendarFeed::Snapshot)> done) {
            ++requests;
            CalendarFeed::Snapshot answered;
            answered.access = *calendarCase.answer;
            done(answered);
        });
        EXPECT_EQ(requests, calendarCase.requests);
        EXPECT_EQ(panes->opened(), calendarCase.opened);
        // An answer must also be stored in the app state, whether or not a pane was opened for it.
        if (calendarCase.answer) {
            EXPECT_EQ(state_.calendarAccess.get(), *calendarCase.answer);
        }
    }
}

TEST_F(SettingsViewsTest, TheSidebarShowsTheVersionABuildTreeProgramWasBuiltAs) {
    // A build-tree test program has no Info.json, but it has the version it was built as.
    const QString expected =
        QStringLiteral("Tamsel Voice ") + QString::fromUtf8(platform::builtShortVersion());
    EXPECT_EQ(SettingsSidebar::versionLine(), expected);
    // The static line and the label are checked separately, so a sidebar that showed some other
    // text would fail even with the right line.
    auto* version = root().sidebar()->findChild<QLabel*>("settings-version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), expected);
}

TEST_F(SettingsViewsTest, TheAccountSwitchesShowAndStoreTheCloudSwitches) {
    AccountSettingsPage& account = *root().accountPage();
    EXPECT_TRUE(account.cleanupSwitch()->isChecked());
    EXPECT_TRUE(account.notesSwitch()->isChecked());
    // One click has to reach three places: the switch itself, the stored defaults and the value
    // the settings model publishes. The checks below take them in that order.
    account.cleanupSwitch()->click();
    pump();
    EXPECT_FALSE(account.cleanupSwitch()->isChecked());
    EXPECT_EQ(defaults_.boolean(CloudSwitches::cleanupKey), false);
    EXPECT_FALSE(settings_.account.cleanupEnabled.get());
}

TEST_F(SettingsViewsTest, TheLoginSwitchFollowsTheLoginItem) {
    SettingsSwitch* login = general().loginSwitch();
    EXPECT_FALSE(login->isChecked());
    login->click();
    pump();
    // The click goes through the setter in the fixture's sources, which writes this flag. The
    // switch is checked as well, so that what it shows agrees with the item.
    EXPECT_TRUE(loginItem_);
    EXPECT_TRUE(login->isChecked());
}

} // namespace
} // namespace tamsel::app::testing
