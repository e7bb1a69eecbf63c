#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tamsel::testing {

// The app's dictation commands on a bus of a test's own (its name, object and interface, as the app serves
// them), which notes each command it is sent and does nothing else. It serves on a thread of its own from
// start() on.
class FakeDictationApp {
public:
    // Null when it cannot connect or own `busName`, with the reason in `whyNot`.
    static std::unique_ptr<FakeDictationApp> start(const std::string& busAddress, const std::string& busName,
                                                   std::string& whyNot);
    ~FakeDictationApp();
    FakeDictationApp(const FakeDictationApp&) = delete;
    FakeDictationApp& operator=(const FakeDictationApp&) = delete;

    // The methods called so far, in order ("Toggle", "Start", "Stop").
    std::vector<std::string> commands() const;

    struct Serving;

private:
    FakeDictationApp() = default;

    std::unique_ptr<Serving> serving_;
};

} // namespace tamsel::testing
