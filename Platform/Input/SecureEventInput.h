#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

// The session's secure keyboard input, which a password field switches on so that no other program sees
// its keys, the global shortcuts' tap included. X11 has no such state: there it is always off.
// Thread-safe.
class SecureEventInput {
public:
    virtual ~SecureEventInput() = default;

    virtual bool isEnabled() = 0;
    // The process the session names as holding it; nullopt when it names none.
    virtual std::optional<std::int64_t> holderProcessIdentifier() = 0;

    // The state the process reads, asked at the time of each call: until the app installs one, it is
    // off, held by nobody.
    static std::shared_ptr<SecureEventInput> installed();
    // Replaces the process-wide one; nullptr restores the one that is always off.
    static void install(std::shared_ptr<SecureEventInput> input);
};

} // namespace platform
