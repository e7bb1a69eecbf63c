#pragma once

#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace tamsel::testing {

// Runs Qt's event loop until `done` holds; false when `patience` runs out first. For tests whose answers
// arrive as Qt events: bus replies and signals, the main queue, sockets. Header-only, so only the tests
// that use Qt see Qt.
inline bool processEventsUntil(const std::function<bool()>& done,
                               std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > patience.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace tamsel::testing
