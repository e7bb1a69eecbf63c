#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// One client of the sound server (a program connected to it) as far as its use of inputs goes.
struct AudioClient {
    std::uint32_t id = 0; // the server's id; never reused while the server runs
    // The client's process; absent when it does not say.
    std::optional<std::int32_t> processID;
    // Records from an input: it has a running (uncorked) recording stream on a source that is not a
    // sink's monitor. Recording what is played, as system-audio capture does, is no use of a microphone.
    bool readingInput = false;
    // The application's identifier: the one it declares, else the sandbox portal's app id, else its
    // executable's name; absent when there is none of these.
    std::optional<std::string> bundleIdentifier;
    // The executable's file name: the one the client declares, else that of its process's executable.
    std::optional<std::string> executable;
    // The name the application gives itself; empty when it gives none.
    std::string name;

    bool operator==(const AudioClient&) const = default;
};

} // namespace platform
