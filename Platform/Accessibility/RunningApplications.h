#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Accessibility/RunningApplication.h"

namespace platform {

// The applications of the desktop: which one has keyboard focus, which one a process is, and bringing
// one to the front.
// Thread-safe.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The application whose window is active; nullopt when none is, or it cannot be told.
    virtual std::optional<RunningApplication> frontmost() = 0;
    // The application of a process; nullopt when the process shows no window.
    virtual std::optional<RunningApplication> application(std::int64_t processIdentifier) = 0;
    // Whether an application seen earlier has gone: its window closed or now belongs to another process,
    // or, where no window is known, its process ended.
    virtual bool isTerminated(const RunningApplication& application) = 0;
    // Asks the desktop to bring the application's window to the front with the keyboard focus. Returns
    // at once; the switch may come later, or not at all.
    virtual void activate(const RunningApplication& application) = 0;

    // The desktop the process asks, at the time of each call: until the app installs one there is none,
    // and no application runs.
    static std::shared_ptr<RunningApplications> installed();
    // Replaces the process-wide one; nullptr restores the empty one.
    static void install(std::shared_ptr<RunningApplications> applications);
};

} // namespace platform
