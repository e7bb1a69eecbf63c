#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/Support/BusObjectServer.h"

namespace tamsel::testing {

// The app's dictation commands on a bus of a test's own (its name, object and interface, as the app serves
// them), which notes each command it is sent and does nothing else. It serves on a thread of its own from
// start() on.
class FakeDictationApp {
public:
    // Null when it cannot connect or own `busName`, with the reason in `whyNot`.
    static std::unique_ptr<FakeDictationApp> start(const std::string& busAddress, const std::string& busName,
                                                   std::string& whyNot);

    // The methods called so far, in order ("Toggle", "Start", "Stop").
    std::vector<std::string> commands() const;

private:
    FakeDictationApp() = default;

    struct Calls {
        mutable std::mutex mutex;
        std::vector<std::string> commands;
    };
    // Before the server, which calls into it until it is gone.
    Calls calls_;
    std::unique_ptr<BusObjectServer> server_;
};

} // namespace tamsel::testing
