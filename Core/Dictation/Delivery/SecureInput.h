#pragma once

#include <optional>
#include <string>

namespace tamsel::SecureInput {

// Who holds the session's secure keyboard input.
struct Holder {
    enum class Kind {
        // This process holds it; `name` is its application's name, its program's file name, or "pid "
        // and the process id.
        app,
        // The session names a holder that no longer exists: secure input stays on with nobody to end it.
        stuck,
        // The holder cannot be told.
        unknown,
    };

    Kind kind = Kind::unknown;
    std::string name;

    static Holder app(std::string name) { return {Kind::app, std::move(name)}; }
    static Holder stuck() { return {Kind::stuck, {}}; }
    static Holder unknown() { return {Kind::unknown, {}}; }

    friend bool operator==(const Holder&, const Holder&) = default;
};

// Whether secure keyboard input is on, which keeps key shortcuts (though not modifier-only ones) from
// the global shortcut tap.
bool isOn();

Holder currentHolder();

// What the user is told when `toggle`, the text of a shortcut that cannot work, was pressed in vain;
// `hold` is the text of a shortcut that still works, if there is one.
std::string message(const Holder& holder, const std::string& toggle, const std::optional<std::string>& hold);

} // namespace tamsel::SecureInput
