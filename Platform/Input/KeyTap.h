#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Input/KeyEvent.h"

namespace platform {

// A key with exactly these modifiers (EventFlags bits, no device bits).
struct KeyChord {
    std::int64_t keyCode = 0;
    std::uint64_t modifiers = 0;

    friend bool operator==(const KeyChord&, const KeyChord&) = default;
};

// What the tap must be able to keep from the applications. A tap that filters every event itself
// needs none of it; one that can only hold back what it claimed beforehand (X11's grabs) claims exactly
// this, and its handler still decides event by event.
struct SwallowedKeys {
    // The shortcuts' chords.
    std::vector<KeyChord> chords;
    // Escape with any modifiers.
    bool escape = false;
    // The whole keyboard, while a shortcut is being recorded.
    bool keyboard = false;

    friend bool operator==(const SwallowedKeys&, const SwallowedKeys&) = default;
};

// The keyboard of the whole login session, watched before the focused application gets it: every key
// event goes to one handler, whose answer decides whether the application sees it. Where the desktop owns
// the bindings (ShortcutBinding), it tells no keys but which of the app's shortcuts fired, and the tap
// reports that instead.
class KeyTap {
public:
    // Called on the tap's own thread, one event at a time; it must answer at once, without blocking.
    using Handler = std::function<KeyDisposition(KeyEventType type, const KeyEvent& event)>;
    // Called on the tap's own thread, one at a time, when the desktop fired a shortcut: the binding's id,
    // pressed or released.
    using ShortcutHandler = std::function<void(const std::string& id, bool pressed)>;

    virtual ~KeyTap() = default;

    // Starts reporting key events to `keys` and fired shortcuts to `shortcuts`. False when the system
    // refuses to let the process watch the keyboard; nothing is reported then. A tap that runs already
    // keeps its handlers and returns true.
    virtual bool start(Handler keys, ShortcutHandler shortcuts) = 0;
    // Once this returns the handler is not running and is never called again; start() may follow.
    virtual void stop() = 0;

    // Started and still connected to the system's keyboard (or the desktop's shortcut service): a tap
    // that is valid delivers events; one that lost its connection is started again.
    virtual bool isValid() const = 0;

    // Replaces what the tap claims, from now until the next call or stop(). It never blocks and never
    // calls the handler, so it may be called from the handler or with the handler's locks held. A tap
    // that sees no keys keeps none from the applications and ignores it.
    virtual void swallow(SwallowedKeys keys) = 0;
    // The app's shortcuts changed: where the desktop owns the bindings, the tap asks it to bind them
    // anew; a tap that sees the keys itself follows the change through swallow() and ignores this. Never
    // blocks and never calls the handler, as swallow().
    virtual void bindingsChanged() = 0;
};

} // namespace platform
