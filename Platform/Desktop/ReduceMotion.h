#pragma once

#include <optional>

namespace platform {

// The desktop's reduce-motion setting, app-wide: on when GNOME's org.gnome.desktop.interface
// enable-animations is false; off when it is true or the schema is not installed. A test or a harness
// can fix the answer. Main thread only.
struct ReduceMotion {
    static bool enabled();
    // Replaces the desktop's answer until reset with nullopt.
    static void setOverride(std::optional<bool> value);
};

} // namespace platform
