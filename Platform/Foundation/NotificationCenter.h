#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// An in-process notification centre: a post of a name calls every observer of that name at once, on the
// posting thread, in the order they were added. Notifications carry no payload. Thread-safe.
class NotificationCenter {
public:
    using Observer = std::function<void()>;

    // Keeps one observer registered. Ending it (destruction, reset()) unregisters the observer; once that
    // returns, the observer is not running on another thread and is never called again. It may end from
    // inside its own observer.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept = default;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation() { reset(); }

        void reset();

    private:
        friend class NotificationCenter;
        struct Registration;
        explicit Observation(std::shared_ptr<Registration> registration)
            : registration_(std::move(registration)) {}

        std::shared_ptr<Registration> registration_;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process's own notifications.
    static NotificationCenter& defaultCenter();
    // The desktop session's notifications: the computer woke, the user's session became the active one.
    static NotificationCenter& workspace();

    [[nodiscard]] Observation addObserver(std::string name, Observer observer);
    void post(std::string_view name);

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

// Posted on NotificationCenter::workspace() when the computer has woken from sleep.
inline constexpr std::string_view workspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";
// Posted on NotificationCenter::workspace() when the user's session became the active one again.
inline constexpr std::string_view workspaceSessionDidBecomeActiveNotification =
    "NSWorkspaceSessionDidBecomeActiveNotification";

} // namespace platform
