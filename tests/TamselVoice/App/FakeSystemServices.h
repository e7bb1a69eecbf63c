#pragma once

#include <memory>
#include <string>

namespace tamsel::app::testing {

// What the app hears of the computer on the system bus, played on a private bus: NetworkManager, whose
// State (and the Connectivity that goes with it) the test sets and whose StateChanged and
// PropertiesChanged it sends, and logind's manager, which announces sleep and wake with PrepareForSleep.
// On a connection and a thread of their own.
class FakeSystemServices {
public:
    // Null when the fake cannot take the services' names on the bus at `address`.
    static std::unique_ptr<FakeSystemServices> start(const std::string& address, unsigned networkState = 20);
    ~FakeSystemServices();

    // How often NetworkManager's State was read, alone or with its other properties.
    int stateReads() const;
    // NetworkManager's state changes to `state` (NMState: 20 disconnected, 70 connected globally).
    bool changeNetworkState(unsigned state);
    // Sleep begins (true) or the computer has woken (false).
    bool prepareForSleep(bool starting);

private:
    struct Connection;
    FakeSystemServices() = default;
    std::unique_ptr<Connection> connection_;
};

} // namespace tamsel::app::testing
