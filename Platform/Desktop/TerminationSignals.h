#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT and SIGHUP as requests to quit, handed to a function on the Qt application's thread
// (the signal handler only writes to a pipe). One instance per process; while it lives, those signals
// no longer end the process by themselves.
class TerminationSignals {
public:
    explicit TerminationSignals(std::function<void(int signalNumber)> requested);
    // Restores the signals' default actions.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void drain();

    std::function<void(int)> requested_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
