#pragma once

#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tamsel::testing {

// A private PulseAudio server for one test: its own runtime folder, the native protocol on a unix
// socket with anonymous access, and the modules the test's script lines load (for example
// "load-module module-sine-source source_name=sine"). While it lives, PULSE_SERVER points at it, so
// every client of the process connects there. The destructor stops it and restores PULSE_SERVER.
class PulseAudioServer {
public:
    // Starts the server and waits until it accepts connections. Null when no server can start on this
    // machine (no pulseaudio program, or it exits or never answers), with the reason in `whyNot`.
    static std::unique_ptr<PulseAudioServer> start(const std::vector<std::string>& scriptLines,
                                                   std::string& whyNot);
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // "unix:" and the socket's path.
    const std::string& address() const { return address_; }
    // Runs pactl with `arguments` against this server; true when it succeeded.
    bool pactl(const std::vector<std::string>& arguments) const;
    // The server's log so far, for failure messages.
    std::string log() const;

private:
    PulseAudioServer() = default;
    bool waitUntilReady(std::string& whyNot);

    TemporaryDirectory directory_;
    ScopedEnvironment environment_;
    std::filesystem::path socket_;
    std::string address_;
    pid_t process_ = -1;
};

} // namespace tamsel::testing
