/*
 * Answers from fixed tables, with no state, which command a key gives and whether a focus claim
 * goes ahead.
 */
#include "TamselVoice/State/Design/KeyCatcherRules.h"

namespace tamsel::app {

std::optional<KeyCatcherRules::Command> KeyCatcherRules::command(Key key) {
    switch (key) {
    case Key::up:
        return Command::moveUp;
    case Key::down:
        return Command::moveDown;
    case Key::open:
        return Command::open;
    case Key::backspace:
    case Key::forwardDelete:
        return Command::remove;
    case Key::escape:
        return Command::cancel;
    case Key::copy:
    case Key::other:
        return std::nullopt;
    }
    // Every Key returns inside the switch, which has no default so that compilers can warn about
    // an unhandled new one.
    return std::nullopt;
}

bool KeyCatcherRules::mountClaimTakes(Focus focus) {
    return focus != Focus::multiLineEditor && focus != Focus::typedFieldEditor;
}

bool KeyCatcherRules::rekeyClaimTakes(Focus focus) {
    // Stricter than the mount claim: an empty field or another widget keeps its focus here but
    // loses it there.
    return focus == Focus::nobody || focus == Focus::window || focus == Focus::catcher;
}

} // namespace tamsel::app
