#pragma once

#include "Platform/Desktop/X11/X11Keyboard.h"

// The chords this process's key taps hold right now, so that asking whether another program holds a
// chord leaves the process's own grabs out. Thread-safe.
namespace platform::X11HeldChords {

void add(X11Chord chord);
// Forgets one add() of the chord.
void remove(X11Chord chord);
bool contains(X11Chord chord);

} // namespace platform::X11HeldChords
