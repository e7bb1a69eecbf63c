#include "Platform/Desktop/SingleInstance.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/Error.h"

namespace platform {

namespace {

// The peer's user id, when the kernel tells it.
bool instancePeerIsUs(int descriptor) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

bool instanceAddress(const std::filesystem::path& socket, sockaddr_un& address) {
    const std::string path = socket.string();
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int instanceConnect(const sockaddr_un& address) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return -1;
    }
    int result = 0;
    do {
        result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// How long a launch waits for the copy holding the claim to answer, checking every step.
constexpr std::chrono::seconds handoverPatience{10};
constexpr std::chrono::milliseconds handoverStep{10};

} // namespace

struct SingleInstance::Peer {
    std::unique_ptr<QSocketNotifier> notifier;
    std::string received;
};

std::filesystem::path SingleInstance::socketPath(std::string_view identifier) {
    const std::optional<std::string> runtime = Environment::nonEmpty("XDG_RUNTIME_DIR");
    if (!runtime) {
        return {};
    }
    return std::filesystem::path(*runtime) / (std::string(identifier) + ".instance");
}

bool SingleInstance::requestReopen(const std::filesystem::path& socket) {
    return reach(socket, reopenMessage);
}

bool SingleInstance::isRunning(const std::filesystem::path& socket) {
    return reach(socket, {});
}

bool SingleInstance::reach(const std::filesystem::path& socket, std::string_view message) {
    sockaddr_un address{};
    if (!instanceAddress(socket, address)) {
        return false;
    }
    const int descriptor = instanceConnect(address);
    if (descriptor < 0) {
        return false;
    }
    bool sent = false;
    if (instancePeerIsUs(descriptor)) {
        const ssize_t written =
            message.empty() ? 0 : ::send(descriptor, message.data(), message.size(), MSG_NOSIGNAL);
        sent = written == static_cast<ssize_t>(message.size());
    }
    ::close(descriptor);
    return sent;
}

SingleInstance::SingleInstance(std::filesystem::path socket, Handover handover) : socket_(std::move(socket)) {
    if (socket_.empty()) {
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + handoverPatience;
    while (!lock()) {
        // The copy holding the claim makes its socket right after taking it, and one that ends lets it go.
        if (reach(socket_, handover == Handover::reopen ? reopenMessage : std::string_view())) {
            claimed_ = false;
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            // It runs but does not answer: it is left alone all the same.
            claimed_ = false;
            return;
        }
        std::this_thread::sleep_for(handoverStep);
    }
    listen();
}

bool SingleInstance::lock() {
    std::filesystem::path lockFile = socket_;
    lockFile += ".lock";
    try {
        std::optional<ExclusiveFileLock> held = ExclusiveFileLock::tryAcquire(lockFile);
        if (!held) {
            return false;
        }
        lock_.emplace(std::move(*held));
        return true;
    } catch (const FileError&) {
        // No lock to be had: the socket alone tells the copies apart, as far as it can.
        return true;
    }
}

void SingleInstance::listen() {
    sockaddr_un address{};
    if (!instanceAddress(socket_, address)) {
        return;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return;
    }
    auto bindSocket = [&] {
        return ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    };
    bool bound = bindSocket();
    if (!bound && errno == EADDRINUSE) {
        // Nobody answers on it: a copy that ended without removing it.
        const int probe = instanceConnect(address);
        if (probe >= 0) {
            ::close(probe);
        } else {
            ::unlink(socket_.c_str());
            bound = bindSocket();
        }
    }
    if (!bound || ::listen(descriptor, 4) != 0) {
        ::close(descriptor);
        return;
    }
    listener_ = descriptor;
}

void SingleInstance::serve(std::function<void()> reopen) {
    reopen_ = std::move(reopen);
    if (listener_ < 0 || notifier_) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { accept(); });
}

SingleInstance::~SingleInstance() {
    for (auto& [descriptor, peer] : peers_) {
        peer->notifier.reset();
        ::close(descriptor);
    }
    if (listener_ >= 0) {
        notifier_.reset();
        ::close(listener_);
        ::unlink(socket_.c_str());
    }
    // The claim goes last, with the lock, once the socket is gone.
    lock_.reset();
}

void SingleInstance::accept() {
    for (;;) {
        const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            return;
        }
        if (!instancePeerIsUs(descriptor)) {
            ::close(descriptor);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
        QObject::connect(peer->notifier.get(), &QSocketNotifier::activated,
                         [this, descriptor] { read(descriptor); });
        peers_[descriptor] = std::move(peer);
    }
}

void SingleInstance::read(int descriptor) {
    const auto found = peers_.find(descriptor);
    if (found == peers_.end()) {
        return;
    }
    char buffer[64];
    const ssize_t count = ::recv(descriptor, buffer, sizeof(buffer), 0);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (count > 0) {
        found->second->received.append(buffer, static_cast<std::size_t>(count));
        if (found->second->received.size() < reopenMessage.size()) {
            return;
        }
    }
    const bool request = found->second->received == reopenMessage;
    drop(descriptor);
    if (request && reopen_) {
        reopen_();
    }
}

void SingleInstance::drop(int descriptor) {
    const auto found = peers_.find(descriptor);
    if (found == peers_.end()) {
        return;
    }
    // The notifier goes later: this may run inside its own signal.
    found->second->notifier->setEnabled(false);
    found->second->notifier.release()->deleteLater();
    ::close(descriptor);
    peers_.erase(found);
}

} // namespace platform
