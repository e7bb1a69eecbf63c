#include "Platform/Desktop/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::array<int, 3> terminationSignalNumbers{SIGTERM, SIGINT, SIGHUP};
// The pipe the handler writes the signal number to: [0] read, [1] write.
int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int signalNumber) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(terminationPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int signalNumber)> requested)
    : requested_(std::move(requested)) {
    if (::pipe2(terminationPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(terminationPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : terminationSignalNumbers) {
        sigaction(signalNumber, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) {
        return;
    }
    for (int signalNumber : terminationSignalNumbers) {
        std::signal(signalNumber, SIG_DFL);
    }
    notifier_.reset();
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe[0] = terminationPipe[1] = -1;
}

void TerminationSignals::drain() {
    unsigned char byte = 0;
    while (::read(terminationPipe[0], &byte, 1) == 1) {
        if (requested_) {
            requested_(byte);
        }
    }
}

} // namespace platform
