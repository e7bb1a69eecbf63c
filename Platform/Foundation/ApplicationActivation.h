#pragma once

#include <functional>
#include <memory>

namespace platform {

// Tells when this application becomes the active one again, for work that waits for the user to come
// back (from the desktop's settings, say).
class ApplicationActivation {
public:
    // Dropping it stops the calls.
    class Observation {
    public:
        virtual ~Observation() = default;
    };

    virtual ~ApplicationActivation() = default;
    // `activated` runs on the main thread each time the application becomes active.
    virtual std::unique_ptr<Observation> observe(std::function<void()> activated) = 0;
};

} // namespace platform
