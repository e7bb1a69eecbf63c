#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <memory>
#include <stop_token>

#include "Platform/Concurrency/Clock.h"

namespace platform {

// Whether the desktop portal has one of its interfaces (GlobalShortcuts, RemoteDesktop), asked again later
// where it had none at first: a portal started with the session may answer only well after the app (apps
// started at login meet a KDE portal that answers some 40 s after the compositor), and a portal started
// again may bring the interface. Thread-safe; its waits are for a thread of their own.
class PortalInterfaceWatch {
public:
    enum class Answer {
        has,
        // The portal answered without it: only another portal can change that.
        lacks,
        // No answer in time, or nothing owns the portal's name yet.
        silent,
    };

    // The interface's name, such as "org.freedesktop.portal.GlobalShortcuts".
    PortalInterfaceWatch(QDBusConnection bus, QString interface, std::shared_ptr<Clock> clock,
                         Clock::Duration pause);

    // Asks once, waiting up to `wait` for the answer, or as long as for any portal call.
    Answer ask();
    Answer ask(std::chrono::milliseconds wait);
    // Blocks until the portal has the interface (true) or `stop` is requested (false), asking again after
    // each pause while the portal is silent, and once another program holds its name where it lacked it.
    bool wait(std::stop_token stop);

private:
    // The unique name holding the portal's name now; empty when none does.
    QString owner();

    QDBusConnection bus_;
    const QString interface_;
    const std::shared_ptr<Clock> clock_;
    const Clock::Duration pause_;
};

} // namespace platform
