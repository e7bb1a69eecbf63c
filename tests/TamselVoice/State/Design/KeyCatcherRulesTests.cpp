// Which keys the list key catcher answers and when it takes focus.
#include "TamselVoice/State/Design/KeyCatcherRules.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using Rules = KeyCatcherRules;

// Both delete keys give the same remove command. A key outside the list gives an empty optional
// rather than a command of its own.
TEST(KeyCatcherRulesTest, KeysBecomeListCommands) {
    EXPECT_EQ(Rules::command(Rules::Key::up), Rules::Command::moveUp);
    EXPECT_EQ(Rules::command(Rules::Key::down), Rules::Command::moveDown);
    EXPECT_EQ(Rules::command(Rules::Key::open), Rules::Command::open);
    EXPECT_EQ(Rules::command(Rules::Key::backspace), Rules::Command::remove);
    EXPECT_EQ(Rules::command(Rules::Key::forwardDelete), Rules::Command::remove);
    EXPECT_EQ(Rules::command(Rules::Key::escape), Rules::Command::cancel);
    EXPECT_EQ(Rules::command(Rules::Key::other), std::nullopt);
}

TEST(KeyCatcherRulesTest, FocusClaimsLeaveTypingAlone) {
    using Focus = Rules::Focus;
    // A claim on mounting reaches further than one on rekeying: it also takes focus from an empty
    // field editor or another widget. Neither takes it from a field with typed text or from a
    // multi-line editor.
    struct Claim {
        Focus focus;
        bool onMount;
        bool onRekey;
    };
    for (const Claim& claim : {
             Claim{Focus::nobody, true, true},
             Claim{Focus::window, true, true},
             Claim{Focus::catcher, true, true},
             Claim{Focus::emptyFieldEditor, true, false},
             Claim{Focus::typedFieldEditor, false, false},
             Claim{Focus::multiLineEditor, false, false},
             Claim{Focus::otherWidget, true, false},
         }) {
        // The two rules are checked on the same focus value, so a change to one that leaks into
        // the other shows up here. The cast prints the focus as its number.
        EXPECT_EQ(Rules::mountClaimTakes(claim.focus), claim.onMount) << int(claim.focus);
        EXPECT_EQ(Rules::rekeyClaimTakes(claim.focus), claim.onRekey) << int(claim.focus);
    }
}

} // namespace
} // namespace tamsel::app
