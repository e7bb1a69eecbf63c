#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Accessibility/RunningApplication.h"

namespace platform {

// The applications of the desktop: which one has keyboard focus, and which one a process is.
// Thread-safe.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The application whose window is active; nullopt when none is, or it cannot be told.
    virtual std::optional<RunningApplication> frontmost() = 0;
    // The application of a process; nullopt when the process shows no window.
    virtual std::optional<RunningApplication> application(std::int64_t processIdentifier) = 0;

    // The desktop the process asks, at the time of each call: until the app installs one there is none,
    // and no application runs.
    static std::shared_ptr<RunningApplications> installed();
    // Replaces the process-wide one; nullptr restores the empty one.
    static void install(std::shared_ptr<RunningApplications> applications);
};

} // namespace platform
