#include "tests/Support/XvfbServer.h"

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ServerAnnouncement.h"
#include "tests/Support/TestFiles.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::testing {
namespace {

// The descriptor number Xvfb writes its display number on.
constexpr int xvfbDisplayDescriptor = 3;

// Servers that look for a free display number take the first one from 0 up, so after a test kills its
// server the next one to start anywhere on the machine would answer at its number. The test servers take
// a number far above those, at random, so that neither those nor each other come there. 4095 stays out:
// tests name it as a display nobody serves.
constexpr int farDisplays = 5000;
constexpr int farDisplaysEnd = 50000;
// Tries before giving up when the numbers drawn are taken.
constexpr int displayTries = 5;

int drawFarDisplay() {
    static std::mt19937 generator{std::random_device{}()};
    return std::uniform_int_distribution<int>(farDisplays, farDisplaysEnd - 1)(generator);
}

// Where an X server on `display` (":N") has its socket.
std::string socketPath(const std::string& display) {
    return "/tmp/.X11-unix/X" + display.substr(1);
}

// Binds the abstract socket an X server on `display` listens on, without listening on it: while it is
// held, no server can take the number and connecting there is refused. -1 when it cannot be bound.
int holdDisplayAddress(const std::string& display) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return -1;
    }
    const std::string name = socketPath(display);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name: a NUL, then the path, without a terminator.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(const std::vector<std::string>& arguments, std::string& whyNot,
                                              bool& missingProgram) {
    missingProgram = false;
    for (int attempt = 0; attempt < displayTries; ++attempt) {
        std::unique_ptr<XvfbServer> server(new XvfbServer());
        if (server->launch(":" + std::to_string(drawFarDisplay()), arguments, whyNot, missingProgram)) {
            return server;
        }
        if (missingProgram) {
            return nullptr;
        }
    }
    return nullptr;
}

bool XvfbServer::launch(const std::string& display, const std::vector<std::string>& arguments,
                        std::string& whyNot, bool& missingProgram) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        whyNot = "no pipe for Xvfb";
        return false;
    }
    std::vector<std::string> command{
        "Xvfb",       display,   "-displayfd", std::to_string(xvfbDisplayDescriptor),
        "-nolisten",  "tcp",     "-screen",    "0",
        "640x480x24", "-noreset"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    process_ =
        spawnProcess(command, {{}, directory_.path() / "xvfb.log", {{pipe[1], xvfbDisplayDescriptor}}});
    ::close(pipe[1]);
    if (process_ < 0) {
        ::close(pipe[0]);
        missingProgram = true;
        whyNot = "the Xvfb program could not be started (is the xvfb package installed?)";
        return false;
    }
    const std::optional<std::string> number =
        readServerAnnouncement(pipe[0], process_, std::chrono::seconds(20));
    ::close(pipe[0]);
    if (!number || number->empty()) {
        whyNot = "Xvfb did not start on " + display + ": " + log();
        return false;
    }
    display_ = ":" + *number;
    environment_.set("DISPLAY", display_);
    return true;
}

XvfbServer::~XvfbServer() {
    stopProcess(process_);
    if (heldAddress_ >= 0) {
        // A killed server leaves its socket file behind; no other server can own it while the number is held.
        ::unlink(socketPath(display_).c_str());
        ::close(heldAddress_);
    }
}

void XvfbServer::kill() {
    if (process_ > 0) {
        ::kill(process_, SIGKILL);
        int status = 0;
        ::waitpid(process_, &status, 0);
        process_ = -1;
        heldAddress_ = holdDisplayAddress(display_);
    }
}

std::string XvfbServer::log() const {
    return readFile(directory_.path() / "xvfb.log");
}

} // namespace tamsel::testing
