#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tamsel::testing {

// A desktop's notification server (org.freedesktop.Notifications) on a bus of a test's own, which notes
// each notification it is given and shows none. It serves on a thread of its own from the constructor on.
class FakeNotificationServer {
public:
    struct Shown {
        std::string appName;
        std::string title;
        std::string body;
        // The notification this one replaces; 0 for a new one.
        std::uint32_t replaces = 0;
        bool operator==(const Shown&) const = default;
        // For a failing test's message.
        friend void PrintTo(const Shown& shown, std::ostream* out) {
            *out << shown.appName << ": " << shown.title << " / " << shown.body << " (replaces "
                 << shown.replaces << ")";
        }
    };

    // Null when it cannot connect or own the name, with the reason in `whyNot`.
    static std::unique_ptr<FakeNotificationServer> start(const std::string& busAddress, std::string& whyNot);
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    std::vector<Shown> shown() const;

    struct Serving;

private:
    FakeNotificationServer() = default;

    std::unique_ptr<Serving> serving_;
};

} // namespace tamsel::testing
