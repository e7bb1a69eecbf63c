/*
 * Turns the way this desktop delivers shortcuts into the app's wording and into the choice of a
 * slot to teach. The answers depend mostly on `road`, and the command road and a portal that bound
 * nothing are largely treated alike, since in both the user has to set up the keys in the
 * desktop's settings. `triggers` has three states that must be kept apart: missing while the
 * portal has not answered, empty when it bound nothing, and filled otherwise. The home page's hint
 * is put together from the practice's slot and that slot's key cap.
 */
#include "TamselVoice/State/ShortcutAccess.h"

#include "Core/Dictation/Shortcuts/ShortcutSlot.h"

namespace tamsel::app {

namespace {

using platform::DesktopFamily;
using platform::ShortcutRoad;

// The command to bind and where, for the pill's one short line (the onboarding has the whole of it): the
// command whole, as the desktop's settings take it; sway alone binds a key's release, to stop.
std::string commandPlace(DesktopFamily family) {
    switch (family) {
    case DesktopFamily::gnome:
        return "bind \u201ctamsel dictation toggle\u201d in Settings, Keyboard";
    case DesktopFamily::kde:
        return "bind \u201ctamsel dictation toggle\u201d in System Settings";
    case DesktopFamily::sway:
        return "bind \u201ctamsel dictation start\u201d and \u201ctamsel dictation stop\u201d in sway\u2019s "
               "config";
    case DesktopFamily::other:
        break;
    }
    return "bind \u201ctamsel dictation toggle\u201d in your desktop\u2019s settings";
}

// Where the onboarding's instructions bind the command, for the practice's line.
std::string settingsPlace(DesktopFamily family) {
    switch (family) {
    case DesktopFamily::gnome:
        return "Settings, Keyboard";
    case DesktopFamily::kde:
        return "System Settings, Shortcuts";
    case DesktopFamily::sway:
        return "sway\u2019s config";
    case DesktopFamily::other:
        break;
    }
    return "your desktop\u2019s settings";
}

} // namespace

bool ShortcutAccess::portalBoundNone() const {
    // A portal that has not answered gives false here: missing triggers are not an empty map.
    return road == ShortcutRoad::portal && triggers && triggers->empty();
}

bool ShortcutAccess::settled(bool trusted) const {
    switch (road) {
    case ShortcutRoad::keyTap:
        return trusted;
    case ShortcutRoad::portal:
        // An empty map counts as settled too, because the portal has answered. `trusted` plays no
        // part on this road.
        return triggers.has_value();
    case ShortcutRoad::command:
        return true;
    }
    return trusted;
}

std::optional<std::string> ShortcutAccess::pillMessage() const {
    if (road == ShortcutRoad::command) {
        return std::string("No app shortcuts here: ") + commandPlace(family);
    }
    if (portalBoundNone()) {
        // Under KDE's portal the line names the page where a shortcut can be set; the other
        // desktops are told to bind the command instead.
        return std::string("No shortcut bound: ") + (family == DesktopFamily::kde
                                                         ? "set one in System Settings, Shortcuts"
                                                         : commandPlace(family));
    }
    return std::nullopt;
}

std::string ShortcutAccess::commandInstructions() const {
    switch (family) {
    case DesktopFamily::gnome:
        return "In Settings, Keyboard, Custom Shortcuts, add one with the command\n"
               "\u201ctamsel dictation toggle\u201d, for example on Ctrl+Alt+Space.";
    case DesktopFamily::kde:
        return "In System Settings, Shortcuts, add a command shortcut running\n"
               "\u201ctamsel dictation toggle\u201d, for example on Ctrl+Alt+Space.";
    case DesktopFamily::sway:
        // Without --no-repeat, holding the key would run the start command over and over.
        return "To hold Ctrl+Alt+D to talk, add to sway\u2019s config:\n"
               "bindsym --no-repeat Ctrl+Alt+d exec tamsel dictation start\n"
               "bindsym --release Ctrl+Alt+d exec tamsel dictation stop";
    case DesktopFamily::other:
        break;
    }
    // Whether an unknown desktop can bind a key's release is not known here, so both forms are
    // offered.
    return "In its keyboard settings, bind \u201ctamsel dictation toggle\u201d to a key,\n"
           "or \u201ctamsel dictation start\u201d to a key\u2019s press and \u201ctamsel dictation "
           "stop\u201d "
           "to its release.";
}

std::string ShortcutAccess::boundTriggers() const {
    if (!triggers) {
        return {};
    }
    std::string text;
    // Walks the slots in their declared order and not in the map's, which sorts by raw value.
    // Slots without a trigger are skipped, and the space goes in only between entries, so a lone
    // toggle gives "Toggle: Ctrl+Alt+Space." with nothing before it.
    for (const Shortcuts::Slot slot : Shortcuts::Slot::allCases) {
        const auto found = triggers->find(std::string(slot.rawValue()));
        if (found == triggers->end()) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        text += std::string(slot.name()) + ": " + found->second + ".";
    }
    return text;
}

std::string ShortcutAccess::finishHint(Shortcuts::Slot slot) const {
    // Letting go ends a held dictation on every road, so the road matters only for the wording
    // below.
    if (slot == Shortcuts::Slot::hold) {
        return "Let go to see your words.";
    }
    // A desktop's shortcuts and commands bind no Escape.
    return road == ShortcutRoad::keyTap ? "Press again to finish. Escape cancels." : "Press again to finish.";
}

Shortcuts::Slot ShortcutAccess::practiceSlot(Shortcuts::Slot preferred) const {
    const bool bindsCommand = road == ShortcutRoad::command || portalBoundNone();
    if (bindsCommand) {
        return family == DesktopFamily::sway ? preferred : Shortcuts::Slot::toggle;
    }
    // A bound preferred slot is kept, and so is any preference while the portal has not answered.
    // Otherwise the first bound slot in declared order wins: with hold preferred and only toggle
    // bound, the answer is toggle.
    if (road == ShortcutRoad::portal && triggers && !triggers->contains(std::string(preferred.rawValue()))) {
        for (const Shortcuts::Slot slot : Shortcuts::Slot::allCases) {
            if (triggers->contains(std::string(slot.rawValue()))) {
                return slot;
            }
        }
    }
    return preferred;
}

// Expects a slot chosen by practiceSlot. On the command road outside sway, passing hold would
// speak of a key bound to the start command, while the pill's line has the user bind the toggle.
std::optional<std::string> ShortcutAccess::practiceInstruction(Shortcuts::Slot slot) const {
    const bool hold = slot == Shortcuts::Slot::hold;
    if (road == ShortcutRoad::command || portalBoundNone()) {
        return hold ? "Hold the key you bound to \u201ctamsel dictation start\u201d in " +
                          settingsPlace(family) + " and talk."
                    : "Press the key you bound to \u201ctamsel dictation toggle\u201d in " +
                          settingsPlace(family) + " to start.";
    }
    if (road != ShortcutRoad::portal || !triggers) {
        return std::nullopt;
    }
    const auto bound = triggers->find(std::string(slot.rawValue()));
    // The portal may have bound other slots but not this one, which also gives no line.
    if (bound == triggers->end()) {
        return std::nullopt;
    }
    return hold ? "Hold " + bound->second + " and talk." : "Press " + bound->second + " to start.";
}

ShortcutAccess::Keycap ShortcutAccess::keycap(Shortcuts::Slot slot,
                                              const std::optional<Shortcut>& own) const {
    switch (road) {
    case ShortcutRoad::keyTap:
        // Passed on as it is: with no shortcut set for the slot, the cap is empty.
        return {own, {}};
    case ShortcutRoad::portal:
        if (triggers) {
            if (const auto bound = triggers->find(std::string(slot.rawValue())); bound != triggers->end()) {
                return {std::nullopt, bound->second};
            }
        }
        break;
    case ShortcutRoad::command:
        break;
    }
    // An empty cap covers the command road, a portal still to answer and a slot it left unbound.
    // `own` is not shown in these cases, because the app's own tap is not what listens there.
    return {};
}

std::optional<ShortcutAccess::DictateHint> ShortcutAccess::dictateHint() const {
    if (road == ShortcutRoad::keyTap) {
        return std::nullopt;
    }
    if (road == ShortcutRoad::command || portalBoundNone()) {
        return DictateHint{"To dictate, " + commandPlace(family), {}};
    }
    // Hold is only the wish: if the portal bound just the toggle, practiceSlot returns that, and
    // the text becomes "Press to dictate" with the toggle's keys.
    const Shortcuts::Slot slot = practiceSlot(Shortcuts::Slot::hold);
    // Only the portal's road gets this far, and keycap ignores the app's own shortcut there, so
    // none is passed.
    const Keycap cap = keycap(slot, std::nullopt);
    // The portal has not said yet what it bound.
    if (cap.legend.empty()) {
        return DictateHint{"Dictate with your desktop\u2019s shortcut", {}};
    }
    return DictateHint{slot == Shortcuts::Slot::hold ? "Hold to dictate" : "Press to dictate", cap};
}

} // namespace tamsel::app
