#pragma once

#include <map>
#include <optional>
#include <string>

#include "Core/Dictation/Shortcuts/Shortcut.h"
#include "Core/Dictation/Shortcuts/ShortcutSlot.h"
#include "Platform/Input/ShortcutRoad.h"

namespace tamsel::app {

// How dictation starts from the keyboard on this desktop, and what the onboarding and the pill tell of it:
// the app's own key tap (X11), the desktop's shortcut portal, or, where the desktop gives apps no shortcut,
// `tamsel dictation toggle` (or `start` and `stop`) bound in the desktop's own keyboard settings.
struct ShortcutAccess {
    platform::ShortcutRoad road = platform::ShortcutRoad::keyTap;
    platform::DesktopFamily family = platform::DesktopFamily::other;
    // Under the portal, what the desktop bound each shortcut to, by the slot's raw value, once the tap has
    // asked; empty when it bound none.
    std::optional<std::map<std::string, std::string>> triggers;

    friend bool operator==(const ShortcutAccess&, const ShortcutAccess&) = default;

    // The portal asked and bound no shortcut.
    bool portalBoundNone() const;
    // Nothing here needs granting: an X11 tap is trusted, a portal has answered, and a desktop without a
    // shortcut for apps has nothing to grant.
    bool settled(bool trusted) const;

    // The pill's line where no shortcut of the app can start a dictation (none otherwise).
    std::optional<std::string> pillMessage() const;
    // The onboarding's words for binding the command in the desktop's own settings.
    std::string commandInstructions() const;
    // What the desktop bound, "Hold: Ctrl+Alt+D. Toggle: Ctrl+Alt+Space."; empty when nothing.
    std::string boundTriggers() const;
    // How a dictation started with the slot's shortcut ends, with only what this road can do: "Let go to
    // see your words.", or "Press again to finish." and, where the app's own key tap sees Escape,
    // "Escape cancels.".
    std::string finishHint(Shortcuts::Slot slot) const;

    // The slot the practice can teach here, given the one the app's settings would: under the portal the
    // one the desktop bound, where the command is bound a toggle (sway alone binds a key's release to
    // `tamsel dictation stop`).
    Shortcuts::Slot practiceSlot(Shortcuts::Slot preferred) const;
    // The practice's main line where the desktop holds the keys: the key it bound, or the command and
    // where to bind it. Nullopt under the app's own tap, and while the portal has not answered.
    std::optional<std::string> practiceInstruction(Shortcuts::Slot slot) const;

    // What a key cap for the slot shows: under the app's own tap its own shortcut, under the portal the
    // keys the desktop bound to the slot, and nothing where the desktop holds the keys and bound none.
    struct Keycap {
        std::optional<Shortcut> shortcut;
        // The desktop's own name of its keys, drawn where there is no shortcut of the app's.
        std::string legend;
        friend bool operator==(const Keycap&, const Keycap&) = default;
    };
    Keycap keycap(Shortcuts::Slot slot, const std::optional<Shortcut>& own) const;
    // The home page's reminder of how to dictate, where the desktop holds the keys: the slot it bound
    // ("Hold to dictate" with its keys), or the command and where to bind it; nullopt under the app's tap.
    struct DictateHint {
        std::string text;
        Keycap keycap;
        friend bool operator==(const DictateHint&, const DictateHint&) = default;
    };
    std::optional<DictateHint> dictateHint() const;

    static constexpr const char* noShortcutForApps = "This desktop gives apps no shortcut.";
    static constexpr const char* nothingBound = "Your desktop bound no shortcut.";
};

} // namespace tamsel::app
