/*
 * Runs a pulseaudio process out of a temporary folder and points PULSE_SERVER at its socket. The
 * start-up writes a script, spawns the server on it and polls the socket, and sets the variable
 * only once a connection has succeeded. A failed start returns null, and destroying the half-built
 * object stops whatever process is left.
 */
#include "tests/Support/PulseAudioServer.h"

#include "tests/Support/ProcessSpawn.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// Connects rather than looking for the file, since a socket's path can exist before anything
// listens on it. The zeroed address keeps the path terminated, as at most one byte less than its
// size is copied.
bool accepts(const std::filesystem::path& socketPath) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const bool connected = ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(descriptor);
    return connected;
}

} // namespace

std::unique_ptr<PulseAudioServer> PulseAudioServer::start(const std::vector<std::string>& scriptLines,
                                                          std::string& whyNot) {
    std::unique_ptr<PulseAudioServer> server(new PulseAudioServer());
    const std::filesystem::path root = server->directory_.path();
    const std::filesystem::path runtime = root / "runtime";
    std::filesystem::create_directories(runtime);
    // Mode 0700, which the XDG specification asks of a runtime directory.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    server->socket_ = root / "native";
    server->address_ = "unix:" + server->socket_.string();

    const std::filesystem::path script = root / "server.pa";
    {
        // The inner scope closes the stream, so the script is fully written before the server is
        // spawned to read it.
        std::ofstream out(script);
        out << "load-module module-native-protocol-unix socket=" << server->socket_.string()
            << " auth-anonymous=1\n";
        for (const auto& line : scriptLines)
            out << line << "\n";
    }
    // Everything the server writes stays in the private folder. It warns, but runs, as root.
    server->process_ = spawnProcess(
        {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
         "--disallow-exit", "--disable-shm=yes", "-F", script.string(),
         "--log-target=file:" + (root / "server.log").string()},
        {{"HOME=" + root.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
          "PULSE_RUNTIME_PATH=" + runtime.string(), "PULSE_STATE_PATH=" + (root / "state").string(),
          "XDG_CONFIG_HOME=" + (root / "config").string()}});
    if (server->process_ < 0) {
        whyNot = "the pulseaudio program could not be started (is the pulseaudio package installed?)";
        return nullptr;
    }
    if (!server->waitUntilReady(whyNot))
        return nullptr;
    server->environment_.set("PULSE_SERVER", server->address_);
    return server;
}

bool PulseAudioServer::waitUntilReady(std::string& whyNot) {
    // Waiting for another process to come up; the code under test is not involved yet.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // This call reaps a server that has ended. Setting process_ to -1 then makes the
        // destructor's stopProcess return at once instead of signalling a pid the system may have
        // given to another process.
        if (::waitpid(process_, &status, WNOHANG) == process_) {
            process_ = -1;
            whyNot = "pulseaudio exited at start-up: " + log();
            return false;
        }
        if (accepts(socket_))
            return true;
        std::this_thread::sleep_for(20ms);
    }
    // process_ is kept here, as the server still runs: the destructor ends it when start() drops
    // the object.
    whyNot = "pulseaudio did not accept connections within 10 s: " + log();
    return false;
}

PulseAudioServer::~PulseAudioServer() {
    // Runs before the members are destroyed, so the server has ended by the time environment_ and,
    // last, directory_ with its files go.
    stopProcess(process_);
}

bool PulseAudioServer::pactl(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{"pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runToSuccess(command, {{"PULSE_SERVER=" + address_}});
}

// Without a log file the stream inserts nothing and the result is empty.
std::string PulseAudioServer::log() const {
    std::ifstream in(directory_.path() / "server.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace tamsel::testing
