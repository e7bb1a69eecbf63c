#pragma once

#include <memory>
#include <string>

namespace platform {

// Whether the process may watch the session's keyboard and type into other applications, which the
// global shortcuts and pasting need: the system's "trusted for Accessibility". Thread-safe.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    // Asks the system now; nothing is cached.
    virtual bool isTrusted() = 0;

    // The name of the desktop setting the user turns on to grant it, as refusal texts name it.
    virtual std::string permissionName() const { return "Accessibility"; }

    // The check the process uses, asked at the time of each call: until the app installs one, nothing
    // is trusted.
    static std::shared_ptr<AccessibilityTrust> installed();
    // Replaces the process-wide check; nullptr restores the untrusting one.
    static void install(std::shared_ptr<AccessibilityTrust> trust);
};

} // namespace platform
