/*
 * Finds out over a local stream socket whether a copy of the app runs for this user, and makes the
 * listening socket for the copy that will answer. Asking and probing start alike: build the
 * address, connect without waiting, then check the peer's user. Listening binds first and probes
 * only when the path is taken, since a socket file outlives the process that bound it. Accepting
 * connections and replying is up to the owner of the returned descriptor, and the holder file is
 * only located and read here.
 */
#include "Platform/Foundation/InstanceSocket.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/Processes.h"

namespace platform {

namespace {

bool socketAddress(const std::filesystem::path& socket, sockaddr_un& address) {
    const std::string path = socket.string();
    // The path must fit together with its terminating zero, so one exactly as long as sun_path is
    // refused rather than cut short, which would name a different socket.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A descriptor that closes itself.
class Connection {
public:
    Connection() = default;
    explicit Connection(int descriptor) : descriptor_(descriptor) {}
    ~Connection() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

enum class Connected { yes, refused, queueFull };

// A local stream connection never waits for the listener: it is queued at once, or refused with EAGAIN
// while the listener's queue is full, as it is for a copy that stopped accepting.
Connected connectWithoutWaiting(const sockaddr_un& address, int& descriptor) {
    // On yes the descriptor passes to the caller, who must close it; on the other two results it
    // is closed here or was never opened, and stays negative.
    descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return Connected::refused;
    }
    int result = 0;
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EINPROGRESS) {
        return Connected::yes;
    }
    // Taken before close, which may overwrite errno.
    const bool full = errno == EAGAIN;
    ::close(descriptor);
    descriptor = -1;
    return full ? Connected::queueFull : Connected::refused;
}

constexpr std::chrono::milliseconds queueFullStep{10};

// Waits until `descriptor` is ready for `events` or `deadline` passes; false at the deadline.
bool waitFor(int descriptor, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{descriptor, events, 0};
        // The cast above drops the fraction of a millisecond, so 5.7 ms left becomes 5; the added
        // one keeps poll from waking just short of the deadline and going round again.
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()) + 1);
        // A hang-up or socket error also counts as ready; the recv that follows is what tells them
        // from data.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

} // namespace

std::filesystem::path InstanceSocket::path(std::string_view identifier) {
    const std::optional<std::string> runtime = Environment::nonEmpty("XDG_RUNTIME_DIR");
    if (!runtime) {
        return {};
    }
    return std::filesystem::path(*runtime) / (std::string(identifier) + ".instance");
}

std::filesystem::path InstanceSocket::holderFile(const std::filesystem::path& socket) {
    std::filesystem::path file = socket;
    // Appends to the file name without a separator, so "app.instance" becomes
    // "app.instance.holder" in the same folder.
    file += ".holder";
    return file;
}

std::optional<std::int64_t> InstanceSocket::holder(const std::filesystem::path& socket) {
    std::ifstream file(holderFile(socket));
    std::string text;
    if (!file || !std::getline(file, text)) {
        return std::nullopt;
    }
    std::int64_t identifier = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), identifier);
    // The number must fill the whole line: "12x" parses as 12 but stops before the end and is
    // refused, as are an empty line and an id that no longer exists.
    if (error != std::errc() || end != text.data() + text.size() || !Processes::exists(identifier)) {
        return std::nullopt;
    }
    return identifier;
}

InstanceSocket::Answer InstanceSocket::ask(const std::filesystem::path& socket, std::string_view message,
                                           std::string_view reply,
                                           std::chrono::steady_clock::time_point deadline) {
    sockaddr_un address{};
    if (!socketAddress(socket, address)) {
        return Answer::absent;
    }
    int descriptor = -1;
    for (;;) {
        const Connected connected = connectWithoutWaiting(address, descriptor);
        if (connected == Connected::yes) {
            break;
        }
        if (connected == Connected::refused) {
            return Answer::absent;
        }
        // A pause that would end at or after the deadline is not begun, so a full queue is
        // reported as silent up to 10 ms early rather than late.
        if (std::chrono::steady_clock::now() + queueFullStep >= deadline) {
            return Answer::silent;
        }
        std::this_thread::sleep_for(queueFullStep);
    }
    const Connection connection(descriptor);
    // Checked before sending, so a listener run by another user gets no message.
    if (!InstanceSocket::peerIsUs(descriptor)) {
        return Answer::absent;
    }
    if (message.empty()) {
        return Answer::answered;
    }
    // A few bytes always fit in an empty connection's buffer.
    if (::send(descriptor, message.data(), message.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(message.size())) {
        return Answer::absent;
    }
    std::string received;
    // A stream may split the reply, so "reopened\n" can arrive as "reo" and "pened\n"; pieces are
    // gathered until its 9 bytes are there. Surplus bytes in the last piece make the comparison
    // fail. All the waits share one deadline, so a slow sender cannot stretch it.
    while (received.size() < reply.size()) {
        if (!waitFor(descriptor, POLLIN, deadline)) {
            return Answer::silent;
        }
        char buffer[64];
        const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
        // Readiness can prove false or a signal can interrupt; neither says anything about the
        // peer, so the wait resumes.
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (count <= 0) {
            // It let the connection go: it ended, or it was no copy that answers.
            return Answer::absent;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received == reply ? Answer::answered : Answer::absent;
}

bool InstanceSocket::listens(const std::filesystem::path& socket) {
    sockaddr_un address{};
    if (!socketAddress(socket, address)) {
        return false;
    }
    int descriptor = -1;
    const Connected connected = connectWithoutWaiting(address, descriptor);
    if (connected != Connected::yes) {
        // A full queue proves that a listener exists, though its user cannot be checked without a
        // connection. Answering false here would let listen unlink the socket of a copy that is
        // merely stopped.
        return connected == Connected::queueFull;
    }
    const Connection connection(descriptor);
    return InstanceSocket::peerIsUs(descriptor);
}

int InstanceSocket::listen(const std::filesystem::path& socket) {
    sockaddr_un address{};
    if (!socketAddress(socket, address)) {
        return -1;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return -1;
    }
    auto bindSocket = [&] {
        return ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    };
    bool bound = bindSocket();
    // errno is tested before listens runs, because the calls inside it can change errno. A bind
    // that failed for another reason leaves the existing file alone.
    if (!bound && errno == EADDRINUSE && !listens(socket)) {
        // Nobody listens on it: a copy that ended without removing it.
        ::unlink(socket.c_str());
        bound = bindSocket();
    }
    // Room for every launch made while the app starts: a launch never waits on a full queue, it gives up.
    if (!bound || ::listen(descriptor, SOMAXCONN) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool InstanceSocket::peerIsUs(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    // The kernel supplies these credentials, recorded when the peer connected or began to listen,
    // so they do not depend on anything the peer sends.
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

} // namespace platform
