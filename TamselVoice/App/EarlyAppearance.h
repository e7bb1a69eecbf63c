#pragma once

#include <future>
#include <memory>
#include <thread>

namespace platform {
class PortalAppearance;
}

namespace tamsel::app {

// The desktop's appearance asked on a thread of its own as soon as the application exists: the thread
// connects to the session bus, which every later user of the bus then finds open, and sends the portal's
// reads, so that the launch takes the answers where it builds the first window instead of waiting there
// for the connection and the round trips. Joined when it goes.
class EarlyAppearance {
public:
    EarlyAppearance();
    ~EarlyAppearance();
    EarlyAppearance(const EarlyAppearance&) = delete;
    EarlyAppearance& operator=(const EarlyAppearance&) = delete;

    // The portal on the session bus, its questions asked. Call once, on the application's thread.
    std::shared_ptr<platform::PortalAppearance> portal();

private:
    std::promise<std::shared_ptr<platform::PortalAppearance>> promise_;
    std::future<std::shared_ptr<platform::PortalAppearance>> portal_;
    std::jthread thread_;
};

} // namespace tamsel::app
