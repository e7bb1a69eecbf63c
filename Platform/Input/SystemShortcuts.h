#pragma once

#include <memory>

#include "Platform/Input/KeyTap.h"

namespace platform {

// The key chords that other programs of the session have taken as their global shortcuts (the window
// manager's, the desktop's). Thread-safe.
class SystemShortcuts {
public:
    virtual ~SystemShortcuts() = default;

    // True when another program holds the chord. The process's own key taps do not count; a chord that
    // cannot be checked counts as free.
    virtual bool isTaken(const KeyChord& chord) = 0;

    // The check the process uses, followed call by call: until the app installs one, every chord is free.
    static std::shared_ptr<SystemShortcuts> installed();
    // Replaces the process-wide check; nullptr restores the one that finds every chord free.
    static void install(std::shared_ptr<SystemShortcuts> shortcuts);
};

} // namespace platform
