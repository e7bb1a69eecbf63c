#pragma once

#include <memory>
#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

// Idle sleep could not be held off; the description gives the reason.
class SleepInhibitorError : public Error {
public:
    using Error::Error;
};

// Keeps the computer from going to sleep while the user is idle, for as long as the caller holds what
// it was given: a recording must not stop because nobody touched the keyboard. Thread-safe.
class SleepInhibitor {
public:
    // Idle sleep stays held off while this exists; letting it go ends that.
    class Inhibition {
    public:
        virtual ~Inhibition() = default;
    };

    virtual ~SleepInhibitor() = default;

    // Holds off idle sleep, giving `reason` to whoever asks the system why. Null when nothing can be
    // held off and nobody expects it (no provider installed). Throws SleepInhibitorError when the
    // system refuses or cannot be reached.
    virtual std::unique_ptr<Inhibition> preventIdleSleep(const std::string& reason) = 0;

    // The provider the process uses, followed call by call: until the app installs one, nothing is
    // held off and nothing fails.
    static std::shared_ptr<SleepInhibitor> installed();
    // Replaces the process-wide provider (nullptr restores the one that does nothing). Inhibitions
    // already given stay with the provider that gave them.
    static void install(std::shared_ptr<SleepInhibitor> provider);
};

} // namespace platform
