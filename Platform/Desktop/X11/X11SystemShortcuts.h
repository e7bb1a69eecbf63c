#pragma once

#include "Platform/Input/SystemShortcuts.h"

namespace platform {

// Another X client holds a chord when it has grabbed it on the root window: a probe grab of the chord
// (in every Caps Lock and Num Lock combination) fails with BadAccess. The process's own taps' chords
// are not probed. Each check opens its own connection to $DISPLAY; without one every chord is free.
class X11SystemShortcuts final : public SystemShortcuts {
public:
    bool isTaken(const KeyChord& chord) override;
};

} // namespace platform
