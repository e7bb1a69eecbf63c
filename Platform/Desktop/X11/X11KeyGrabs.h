#pragma once

#include <optional>
#include <vector>

#include "Platform/Desktop/X11/X11Connection.h"
#include "Platform/Desktop/X11/X11Keyboard.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Log/Logger.h"

namespace platform {

// What the X11 tap holds back: passive grabs of the shortcuts' chords (each with every Caps Lock and
// Num Lock combination) and of Escape, which freeze the keyboard until the tap answers each event, and
// an active grab of the whole keyboard while a shortcut is being recorded. A chord another program
// holds cannot be grabbed and is left out. Used on the tap's thread only.
class X11KeyGrabs {
public:
    X11KeyGrabs(X11Connection& connection, unsigned long root);
    // Forgets the grabs; the connection's end releases them on the server.
    ~X11KeyGrabs();
    X11KeyGrabs(const X11KeyGrabs&) = delete;
    X11KeyGrabs& operator=(const X11KeyGrabs&) = delete;

    // Brings the grabs in line with `keys`.
    void apply(const SwallowedKeys& keys, const X11Keyboard& keyboard);
    void releaseAll();
    // The whole keyboard is held for recording: its events come unfrozen.
    bool holdsKeyboard() const { return keyboard_; }

private:
    struct Held {
        X11Chord chord;
        // The grabs made on the server for it.
        std::vector<X11Chord> grabs;
    };

    void applyChords(const std::vector<KeyChord>& chords, const X11Keyboard& keyboard);
    void applyEscape(bool wanted, const X11Keyboard& keyboard);
    void applyKeyboard(bool wanted);
    bool grab(Held& held, const std::vector<X11Chord>& grabs);
    void ungrab(const Held& held);

    X11Connection& connection_;
    const unsigned long root_;
    std::vector<Held> chords_;
    std::optional<Held> escape_;
    bool keyboard_ = false;
    const Logger logger_{"com.tamselvoice", "hotkey"};
};

} // namespace platform
