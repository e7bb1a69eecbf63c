#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tamsel::app::testing {

// The desktop's tray as a program sees it on the session bus: org.kde.StatusNotifierWatcher with a host
// registered, recording the items that register with it. On a connection and a thread of its own.
class FakeStatusNotifierWatcher {
public:
    // Null when the fake cannot take the watcher's name on the bus at `address`.
    static std::unique_ptr<FakeStatusNotifierWatcher> start(const std::string& address);
    ~FakeStatusNotifierWatcher();

    // The services (or object paths) named by RegisterStatusNotifierItem, in order.
    std::vector<std::string> registeredItems() const;

private:
    struct Connection;
    FakeStatusNotifierWatcher() = default;
    std::unique_ptr<Connection> connection_;
};

} // namespace tamsel::app::testing
