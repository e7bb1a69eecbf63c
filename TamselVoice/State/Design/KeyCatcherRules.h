#pragma once

#include <optional>

namespace tamsel::app {

// What a list's key catcher does with a key and when it takes keyboard focus, free of any toolkit: the
// widget (Views/Design/KeyCatcher) names the key and the focused widget, these rules decide.
struct KeyCatcherRules {
    // The keys the catcher answers; `copy` is Ctrl+C.
    enum class Key { up, down, open, backspace, forwardDelete, escape, copy, other };
    enum class Command { moveUp, moveDown, open, remove, cancel };
    // Who holds the window's focus when the catcher may claim it.
    enum class Focus {
        nobody,
        window,
        catcher,
        multiLineEditor,
        emptyFieldEditor,
        typedFieldEditor,
        otherWidget,
    };

    // The command of a key other than copy; none for keys the catcher hands to its parent.
    static std::optional<Command> command(Key key);
    // The claim made once the catcher is shown in a key window: it leaves a multi-line editor and a
    // field with text alone.
    static bool mountClaimTakes(Focus focus);
    // The claim made when its window becomes key again: only from the window itself, a catcher or nobody.
    static bool rekeyClaimTakes(Focus focus);
};

} // namespace tamsel::app
