// The settings model behind the panel: pages, presenting once, the sheet's remembered tab, dismissing,
// and the two stored choices.
#include <algorithm>

#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/MainWindow/SettingsOverlayView.h"
#include "TamselVoice/Views/Settings/GeneralSettingsPage.h"
#include "TamselVoice/Views/Settings/SettingsSidebar.h"
#include "tests/TamselVoice/Views/Settings/SettingsPanelFixture.h"

namespace tamsel::app::testing {
namespace {

class SettingsWindowTest : public SettingsPanelTest {
protected:
    // The main window is shown first, since the settings are presented inside it. A failed
    // assertion here leaves only this helper, not the test that called it.
    void showGeneral() {
        main_->show();
        settings_.show(SettingsWindow::Tab::general);
        pump();
        ASSERT_TRUE(settings_.isPresented.get());
    }
};

TEST_F(SettingsWindowTest, ShowingAnotherPageSwitchesEndsRecordingRefreshesAndKeepsOneOverlay) {
    showGeneral();
    SettingsOverlayView* overlay = main_->overlay();
    beginRecording(Shortcuts::Slot::hold);
    ASSERT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::hold);
    // These three values change behind the model's back, each to the opposite of what it was when
    // the general page was shown. Showing the other page has to read them all again, the statuses
    // as well as the account switches.
    trust_->setTrusted(false);
    loginItem_ = true;
    defaults_.set("vesk.meetingNotes", nlohmann::json(false));

    settings_.show(SettingsWindow::Tab::account);
    pump();
    EXPECT_EQ(settings_.page(), SettingsWindow::Tab::account);
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
    EXPECT_FALSE(settings_.status.accessibilityGranted.get());
    EXPECT_TRUE(settings_.status.openAtLogin.get());
    EXPECT_FALSE(settings_.account.notesEnabled.get());
    // The same pointer shows that the overlay was kept. The count below adds that no second one
    // was put beside it in the window.
    EXPECT_EQ(main_->overlay(), overlay);
    const QList<QWidget*> widgets = main_->window()->findChildren<QWidget*>();
    EXPECT_EQ(
        std::count_if(widgets.begin(), widgets.end(),
                      [](QWidget* widget) { return dynamic_cast<SettingsOverlayView*>(widget) != nullptr; }),
        1);
}

TEST_F(SettingsWindowTest, TheStatusesAreReadOnceWhenTheSettingsFirstShowNotWhileTheWindowIsMade) {
    // The launch makes the settings and the main window before its first window shows.
    main_->show();
    pump();
    EXPECT_EQ(statusReads_, 0);
    // Trust is withdrawn after both objects were made but before the settings first show. A status
    // read too early would still say allowed, so the row's state below proves when the reading
    // took place.
    trust_->setTrusted(false);
    settings_.show(SettingsWindow::Tab::general);
    pump();
    EXPECT_EQ(statusReads_, 1);
    EXPECT_FALSE(root().generalPage()->accessibilityRow()->allowed());
}

TEST_F(SettingsWindowTest, ShowingTheSamePageOnlyRefreshesAndTheRecordingGoesOn) {
    showGeneral();
    beginRecording(Shortcuts::Slot::toggle);
    // Showing the general page has already read the statuses, so the test counts from here and
    // expects exactly one more.
    const int reads = statusReads_;
    settings_.show(SettingsWindow::Tab::general);
    pump();
    EXPECT_EQ(statusReads_, reads + 1);
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::toggle);
    // The sidebar's current row does nothing either; the other one ends the recording.
    root().sidebar()->generalRow()->click();
    pump();
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::toggle);
    root().sidebar()->accountRow()->click();
    pump();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
    EXPECT_EQ(settings_.page(), SettingsWindow::Tab::account);
}

TEST_F(SettingsWindowTest, DuringASheetNothingShowsThenTheLastTabAskedOpens) {
    main_->show();
    pump();
    // A window-modal child of the main window counts as its sheet, which the assertion below
    // confirms before the real test begins.
    auto* sheet = new QDialog(main_->window());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    pump();
    ASSERT_TRUE(main_->hasSheet());
    // Two requests arrive while the sheet is up. Neither may present anything, and the second
    // replaces the first, so account is the page that opens later.
    settings_.show(SettingsWindow::Tab::general);
    settings_.show(SettingsWindow::Tab::account);
    pump();
    EXPECT_FALSE(settings_.isPresented.get());
    sheet->close();
    delete sheet;
    // The test reports the end of the sheet by hand, after the dialog is gone. The remembered page
    // is presented from here on.
    main_->sheetEnded();
    pump();
    EXPECT_TRUE(settings_.isPresented.get());
    EXPECT_EQ(settings_.page(), SettingsWindow::Tab::account);
}

TEST_F(SettingsWindowTest, ASecondDismissDoesNothing) {
    showGeneral();
    settings_.dismiss(true);
    pump();
    EXPECT_FALSE(settings_.isPresented.get());
    int changes = 0;
    // Tracking starts after the first dismissal, so that change is not counted and any count above
    // 0 comes from the second one.
    withObservationTracking([&] { return settings_.isPresented.get(); }, [&] { ++changes; });
    // A recording begun while the settings are closed serves as a witness: a second dismissal that
    // did its work again could end it.
    beginRecording(Shortcuts::Slot::hold);
    settings_.dismiss(true);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(state_.recordingSlot.get(), Shortcuts::Slot::hold);
}

TEST_F(SettingsWindowTest, StoredChoicesLoadExactlyAndTheChosenSegmentWritesNothing) {
    struct StoredCase {
        const char* appearance;
        SettingsWindow::Appearance expected;
    };
    // Stored names are matched with their case: "Dark" is unknown and falls back to system, while
    // "dark" is taken as it stands.
    for (const StoredCase& stored : {StoredCase{"Dark", SettingsWindow::Appearance::system},
                                     StoredCase{"dark", SettingsWindow::Appearance::dark},
                                     StoredCase{"light", SettingsWindow::Appearance::light}}) {
        defaults_.set(SettingsWindow::appearanceKey, nlohmann::json(stored.appearance));
        EXPECT_EQ(SettingsWindow::Appearance::load(defaults_), stored.expected) << stored.appearance;
    }
    // Nothing has been stored for the indicator in this test, so this is its default.
    EXPECT_EQ(SettingsWindow::RecordingIndicator::load(defaults_), SettingsWindow::RecordingIndicator::pill);

    // A fresh model shows "system" chosen; clicking it again writes nothing, "Dark" stores "dark".
    defaults_.set(SettingsWindow::appearanceKey, nlohmann::json("Dark"));
    std::vector<SettingsWindow::Appearance> applied;
    // The fixture's own settings were made before these values were stored, so a new model is
    // needed to start from them. It works without a main window, as its view can be asked for
    // directly.
    SettingsWindow fresh(state_, nullptr, nullptr, defaults_, fakeSources());
    fresh.appliesAppearance = [&](SettingsWindow::Appearance chosen) { applied.push_back(chosen); };
    auto& page = *static_cast<SettingsRoot*>(fresh.view())->generalPage();
    ASSERT_TRUE(page.appearanceSegment(0)->chosen());
    page.appearanceSegment(0)->click();
    page.indicatorSegment(0)->click();
    // The unknown spelling must survive a click on the segment already chosen. Writing "system"
    // here would replace a stored value although the user changed nothing.
    EXPECT_EQ(defaults_.string(SettingsWindow::appearanceKey), "Dark");
    EXPECT_FALSE(defaults_.string(SettingsWindow::recordingIndicatorKey).has_value());
    EXPECT_TRUE(applied.empty());
    page.appearanceSegment(2)->click();
    page.indicatorSegment(1)->click();
    pump();
    EXPECT_EQ(defaults_.string(SettingsWindow::appearanceKey), "dark");
    EXPECT_EQ(defaults_.string(SettingsWindow::recordingIndicatorKey), "notch");
    // Exactly one entry: the hook ran for the real change and not for the earlier click on the
    // chosen segment.
    EXPECT_EQ(applied, std::vector<SettingsWindow::Appearance>{SettingsWindow::Appearance::dark});
    EXPECT_TRUE(page.appearanceSegment(2)->chosen());
    EXPECT_FALSE(page.appearanceSegment(0)->chosen());
}

} // namespace
} // namespace tamsel::app::testing
