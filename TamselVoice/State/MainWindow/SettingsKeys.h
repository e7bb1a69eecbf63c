#pragma once

#include <string>

namespace tamsel::app {

// What the main window does with a key while the settings card shows, free of any toolkit: the window
// names the key, the rules decide. Modifiers are the Linux keys: Ctrl plays Command, Alt plays Option
// and Meta (the Super key) plays Control.
struct SettingsKeys {
    enum class Key { escape, tab, leftArrow, rightArrow, other };
    enum class Phase { press, release };
    struct Modifiers {
        bool shift = false;
        bool ctrl = false;
        bool alt = false;
        bool meta = false;
        bool any() const { return shift || ctrl || alt || meta; }
    };
    struct Event {
        Key key = Key::other;
        Phase phase = Phase::press;
        bool autoRepeat = false;
        Modifiers modifiers;
        // The key's text as typed without modifiers ("f", "[").
        std::string characters;
    };
    struct Situation {
        bool overlayAttached = false;
        // A window-modal dialog of the main window shows: keys then belong to it.
        bool sheetAttached = false;
        // Settings record a shortcut.
        bool recordingShortcut = false;
        bool focusInsideOverlay = false;
    };
    enum class Action {
        // Normal dispatch.
        pass,
        swallow,
        // Close the settings and put the earlier focus back.
        dismiss,
        // End the shortcut recording; settings stay open.
        endRecording,
        traverseForward,
        traverseBackward,
    };
    struct Decision {
        Action action = Action::pass;
        // Move focus onto the card before anything else: a key pressed while focus sits outside it.
        bool focusOverlay = false;
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    // Decides one key event and keeps `escapeHeld` (an Escape press was used, its repeats and release
    // are swallowed) up to date. The held Escape is swallowed also once the card is gone.
    static Decision decide(const Event& event, const Situation& situation, bool& escapeHeld);

    // Ctrl+F, Ctrl+N, Ctrl+[ and Ctrl+] and Ctrl+Alt+Left/Right: search, new meeting, back and forward
    // of the content behind the card.
    static bool blocksBackgroundCommand(const Event& event);
};

} // namespace tamsel::app
