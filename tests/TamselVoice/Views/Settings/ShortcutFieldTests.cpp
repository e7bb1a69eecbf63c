// The shortcut field: "Reset" only off the default, "Off" without a shortcut, recording moved between
// the two fields, ended by another window taking the focus, and refused without accessibility trust.
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Settings/ShortcutField.h"
#include "TamselVoice/Views/Settings/ShortcutRefusalLine.h"
#include "tests/TamselVoice/Views/Settings/SettingsPanelFixture.h"

namespace tamsel::app::testing {
namespace {

class ShortcutFieldTest : public SettingsPanelTest {
protected:
    // Every test here starts with the general page on screen, as the fields are clicked and, in
    // one test, the window has to take the focus.
    ShortcutFieldTest() {
        main_->show();
        settings_.show(SettingsWindow::Tab::general);
        pump();
    }

    ShortcutField& field(Shortcuts::Slot slot) {
        // Fields are found by object name, made of a fixed prefix and the slot's raw value. The
        // result is used without a null check, so a renamed field stops the tests here.
        return *root().findChild<ShortcutField*>(
            QString("shortcut-field-") + QString::fromUtf8(slot.rawValue().data(), slot.rawValue().size()));
    }
};

TEST_F(ShortcutFieldTest, ResetShowsOnlyOffTheDefaultAndTurnOffOnlyWithAShortcut) {
    const Shortcuts::Slot hold = Shortcuts::Slot::hold;
    const Shortcut fallback = hold.defaultShortcut();
    struct FieldCase {
        std::optional<Shortcut> shortcut;
        bool reset;
        bool turnOff;
    };
    // Reset depends on whether the shortcut differs from the default, and turning off on whether
    // there is one at all. No shortcut therefore still offers Reset, but nothing to turn off.
    const std::vector<FieldCase> cases = {
        {fallback, false, true},
        // The same key with other modifiers is not the default.
        {Shortcut::stored(fallback.keyCode(), fallback.modifiers() | 0x20000), true, true},
        {std::nullopt, true, false},
    };
    for (const FieldCase& fieldCase : cases) {
        // An empty result means the shortcut was accepted. Without this check a refused case would
        // go on to test the buttons of the case before it.
        ASSERT_FALSE(state_.setShortcut(fieldCase.shortcut, hold).has_value());
        pump();
        // Asks for the button's own hidden flag, which does not depend on whether its parents are
        // on screen.
        EXPECT_EQ(!field(hold).resetButton()->isHidden(), fieldCase.reset);
        EXPECT_EQ(!field(hold).turnOffButton()->isHidden(), fieldCase.turnOff);
    }
    // The last case left the slot without a shortcut, so the reset below has to bring the default
    // back from nothing.
    EXPECT_EQ(field(hold).faceText(), "Off");
    field(hold).resetButton()->click();
    pump();
    EXPECT_EQ(state_.shortcut(hold), fallback);
    EXPECT_FALSE(field(hold).faceText().isEmpty());
    EXPECT_NE(field(hold).faceText(), "Off");
}

TEST_F(ShortcutFieldTest, ClickingHoldWhileToggleRecordsMovesTheRecording) {
    const Shortcuts::Slot hold = Shortcuts::Slot::hold;
    const Shortcuts::Slot toggle = Shortcuts::Slot::toggle;
    field(toggle).face()->click();
    pump();
    EXPECT_EQ(field(toggle).faceText(), "Press keys\u2026");
    // The state holds a single recording slot, so starting on hold takes the recording away from
    // toggle. The toggle field has to drop its prompt without being clicked itself.
    field(hold).face()->click();
    pump();
    EXPECT_EQ(state_.recordingSlot.get(), hold);
    EXPECT_EQ(field(hold).faceText(), "Press keys\u2026");
    EXPECT_NE(field(toggle).faceText(), "Press keys\u2026");
    // Clicking the recording field again stops.
    field(hold).face()->click();
    pump();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
}

TEST_F(ShortcutFieldTest, AnotherWindowTakingTheFocusEndsTheRecording) {
    // The main window must really be active first, otherwise it would have no focus to lose and
    // the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main_->window()));
    field(Shortcuts::Slot::hold).face()->click();
    pump();
    ASSERT_TRUE(state_.recordingSlot.get().has_value());
    // Has no parent, so it is a window of its own and not a part of the main window.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    pump();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
}

TEST_F(ShortcutFieldTest, WithoutTrustTheRefusalShowsUnderThatFieldOnly) {
    // Trust goes after the page is already showing, and no refresh follows, so the refusal has to
    // come out of the click itself.
    trust_->setTrusted(false);
    const std::string faceBefore = field(Shortcuts::Slot::hold).faceText().toStdString();
    field(Shortcuts::Slot::hold).face()->click();
    pump();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
    // The refused click must leave the shortcut's text on the field and not the prompt to press
    // keys.
    EXPECT_EQ(field(Shortcuts::Slot::hold).faceText().toStdString(), faceBefore);
    auto* holdLine = root().findChild<QLabel*>("shortcut-refusal-hold");
    auto* toggleLine = root().findChild<QLabel*>("shortcut-refusal-toggle");
    ASSERT_TRUE(holdLine != nullptr && toggleLine != nullptr);
    // Both slots lack trust, yet only the field that was clicked explains itself.
    EXPECT_FALSE(holdLine->isHidden());
    EXPECT_EQ(holdLine->text(), "Allow Accessibility in Settings to change the shortcut.");
    EXPECT_TRUE(toggleLine->isHidden());
}

} // namespace
} // namespace tamsel::app::testing
