/*
 * Compares the grabs wanted with those held and sends the server the difference. apply() goes
 * through the chords, Escape and the whole keyboard in turn; releaseAll() is the same pass with
 * nothing wanted. A refused XGrabKey shows only as an error recorded on the connection, so grab()
 * syncs to learn the outcome. Chords are also listed in X11HeldChords from a successful grab until
 * their release or the destructor; Escape is not.
 */
#include "Platform/Desktop/X11/X11KeyGrabs.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "Platform/Desktop/X11/X11HeldChords.h"
#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {

X11KeyGrabs::X11KeyGrabs(X11Connection& connection, unsigned long root)
    : connection_(connection), root_(root) {}

X11KeyGrabs::~X11KeyGrabs() {
    for (const Held& held : chords_) {
        X11HeldChords::remove(held.chord);
    }
}

bool X11KeyGrabs::grab(Held& held, const std::vector<X11Chord>& grabs) {
    Display* display = connection_.display();
    for (const X11Chord& each : grabs) {
        // Synchronous for the keyboard, so that each grabbed event waits for the tap's answer.
        XGrabKey(display, static_cast<int>(each.keycode), each.modifiers, root_, False, GrabModeAsync,
                 GrabModeSync);
    }
    // Noted before the outcome is known, because ungrab() works from this list.
    held.grabs = grabs;
    // All or nothing: if one of four lock variants is refused, the other three are given back too.
    if (connection_.sync() != 0) {
        ungrab(held);
        // Clears what the ungrabs may have left recorded, so that the next grab's check starts
        // from 0.
        connection_.sync();
        held.grabs.clear();
        return false;
    }
    return true;
}

void X11KeyGrabs::ungrab(const Held& held) {
    for (const X11Chord& each : held.grabs) {
        XUngrabKey(connection_.display(), static_cast<int>(each.keycode), each.modifiers, root_);
    }
}

void X11KeyGrabs::apply(const SwallowedKeys& keys, const X11Keyboard& keyboard) {
    applyChords(keys.chords, keyboard);
    applyEscape(keys.escape, keyboard);
    applyKeyboard(keys.keyboard);
    connection_.sync();
}

void X11KeyGrabs::applyChords(const std::vector<KeyChord>& chords, const X11Keyboard& keyboard) {
    std::vector<X11Chord> wanted;
    for (const KeyChord& chord : chords) {
        const std::optional<X11Chord> x11 = keyboard.chord(chord);
        // Chords the keyboard cannot express are skipped, and two that come to the same keycode
        // and modifiers are grabbed once.
        if (x11 && std::find(wanted.begin(), wanted.end(), *x11) == wanted.end()) {
            wanted.push_back(*x11);
        }
    }
    // New grabs first, old ones after, so that a chord whose modifier bits moved is never without one.
    std::vector<Held> kept;
    for (const X11Chord& chord : wanted) {
        const auto existing = std::find_if(chords_.begin(), chords_.end(),
                                           [&](const Held& each) { return each.chord == chord; });
        if (existing != chords_.end()) {
            kept.push_back(std::move(*existing));
            // Taken out of the old list, so that it ends up with the obsolete chords alone.
            chords_.erase(existing);
            continue;
        }
        Held grabbed{chord, {}};
        if (grab(grabbed, keyboard.lockVariants(chord))) {
            X11HeldChords::add(chord);
            kept.push_back(std::move(grabbed));
        } else {
            // Not kept, so the next apply() that still wants the chord tries again.
            logger_.notice("hotkey chord {} with modifiers {:#x} is held by another program", chord.keycode,
                           chord.modifiers);
        }
    }
    // With A and B held and B and C wanted, B was kept and C grabbed above, and A is released
    // here.
    for (const Held& obsolete : chords_) {
        ungrab(obsolete);
        X11HeldChords::remove(obsolete.chord);
    }
    chords_ = std::move(kept);
}

void X11KeyGrabs::applyEscape(bool wanted, const X11Keyboard& keyboard) {
    if (wanted && !escape_) {
        const X11Chord escape{*X11Keyboard::keycode(VirtualKeyCodes::escape), 0};
        Held held{escape, {}};
        // Escape with any modifiers; where another program holds some of them, at least Escape alone.
        if (grab(held, {{escape.keycode, AnyModifier}}) || grab(held, keyboard.lockVariants(escape))) {
            // When both attempts fail escape_ stays empty, and a later apply() tries again.
            escape_ = std::move(held);
        }
    } else if (!wanted && escape_) {
        ungrab(*escape_);
        escape_.reset();
    }
}

void X11KeyGrabs::applyKeyboard(bool wanted) {
    if (wanted && !keyboard_) {
        // Asynchronous, unlike the passive grabs, so events flow without an answer to each. The
        // result comes back as a reply, which needs no sync() to be known.
        keyboard_ = XGrabKeyboard(connection_.display(), root_, False, GrabModeAsync, GrabModeAsync,
                                  CurrentTime) == GrabSuccess;
        if (!keyboard_) {
            logger_.notice("hotkey could not take the keyboard for recording");
        }
    } else if (!wanted && keyboard_) {
        XUngrabKeyboard(connection_.display(), CurrentTime);
        keyboard_ = false;
    }
}

void X11KeyGrabs::releaseAll() {
    // With nothing wanted no chord is looked up, so an empty keyboard will do.
    apply({}, X11Keyboard{});
}

} // namespace platform
