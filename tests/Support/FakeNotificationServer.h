#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tests/Support/BusObjectServer.h"

namespace tamsel::testing {

// A desktop's notification server (org.freedesktop.Notifications) on a bus of a test's own, which notes
// each notification it is given and shows none. It serves on a thread of its own from start() on.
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

    std::vector<Shown> shown() const;

private:
    FakeNotificationServer() = default;

    struct Notes {
        mutable std::mutex mutex;
        std::vector<Shown> shown;
    };
    // Before the server, which calls into it until it is gone.
    Notes notes_;
    std::unique_ptr<BusObjectServer> server_;
};

} // namespace tamsel::testing
