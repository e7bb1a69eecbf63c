#include "Platform/Desktop/SingleInstance.h"

#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/InstanceSocket.h"

namespace platform {

namespace {

constexpr std::chrono::milliseconds handoverStep{10};

} // namespace

struct SingleInstance::Peer {
    std::unique_ptr<QSocketNotifier> notifier;
    std::string received;
};

SingleInstance::SingleInstance(std::filesystem::path socket, Handover handover,
                               std::chrono::milliseconds patience)
    : socket_(std::move(socket)) {
    if (socket_.empty()) {
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    const std::string_view message = handover == Handover::reopen ? InstanceSocket::reopenMessage : "";
    while (!lock()) {
        // The copy holding the claim makes its socket right after taking it, and one that ends lets it go;
        // one that has not started serving yet answers once it does.
        const InstanceSocket::Answer answer =
            InstanceSocket::ask(socket_, message, InstanceSocket::reopenedReply, giveUp);
        if (answer == InstanceSocket::Answer::answered) {
            claimed_ = false;
            handedOver_ = true;
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            // It holds the claim but does not answer: it is left alone, and the user is told which it is.
            claimed_ = false;
            silentHolder_ = InstanceSocket::holder(socket_);
            return;
        }
        std::this_thread::sleep_for(handoverStep);
    }
    try {
        writeFileAtomically(InstanceSocket::holderFile(socket_), std::to_string(::getpid()) + "\n", 0600);
    } catch (const FileError&) {
        // A later launch that finds this copy silent then cannot name it, and says so.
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
    listener_ = InstanceSocket::listen(socket_);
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
    if (claimed_ && !socket_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(InstanceSocket::holderFile(socket_), ignored);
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
        if (!InstanceSocket::peerIsUs(descriptor)) {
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
        if (found->second->received.size() < InstanceSocket::reopenMessage.size()) {
            return;
        }
    }
    bool request = found->second->received == InstanceSocket::reopenMessage && reopen_;
    if (request) {
        // The launch waits for this before it ends; a few bytes always fit. One that gave up waiting (this
        // copy was stopped or busy) has told its user so, and its request is not acted on now. A copy that
        // no longer serves (it is quitting) answers nothing, and the launch tries again until it can claim
        // the app.
        request =
            ::send(descriptor, InstanceSocket::reopenedReply.data(), InstanceSocket::reopenedReply.size(),
                   MSG_NOSIGNAL) == static_cast<ssize_t>(InstanceSocket::reopenedReply.size());
    }
    drop(descriptor);
    if (request) {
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
