#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// An application with a window on the desktop.
struct RunningApplication {
    // Its bundle identifier; on Linux its application id (the desktop file name, else the window class).
    std::optional<std::string> bundleID;
    std::int64_t processIdentifier = 0;
    // The name people know it by, where the desktop tells.
    std::optional<std::string> localizedName;
    // Its program file.
    std::optional<std::string> executablePath;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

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
