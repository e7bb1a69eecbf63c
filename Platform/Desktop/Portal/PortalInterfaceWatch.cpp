/*
 * Tells whether the portal serves an interface by reading that interface's `version` property over
 * the bus, and can block until it does. wait() keeps each answer together with the owner of the
 * portal's name read just before it. A definite no is then asked again only when that owner
 * differs, while a silence is asked again after each pause.
 */
#include "Platform/Desktop/Portal/PortalInterfaceWatch.h"

#include <QDBusError>
#include <QDBusMessage>

#include "Platform/Desktop/Portal/PortalClient.h"

namespace platform {

PortalInterfaceWatch::PortalInterfaceWatch(QDBusConnection bus, QString interface,
                                           std::shared_ptr<Clock> clock, Clock::Duration pause)
    : bus_(std::move(bus)), interface_(std::move(interface)), clock_(std::move(clock)), pause_(pause) {}

PortalInterfaceWatch::Answer PortalInterfaceWatch::ask() {
    return ask(PortalClient::callPatience);
}

PortalInterfaceWatch::Answer PortalInterfaceWatch::ask(std::chrono::milliseconds wait) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalClient::service), QString::fromLatin1(PortalClient::path),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // The value is never looked at: a reply of any version proves the interface is there.
    message.setArguments({interface_, QStringLiteral("version")});
    const QDBusMessage reply = bus_.call(message, QDBus::Block, static_cast<int>(wait.count()));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Answer::has;
    }
    // These errors say nothing about the interface itself, so they must not count as a no, which
    // wait() would keep until the name's owner changes.
    switch (QDBusError(reply).type()) {
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::ServiceUnknown:
    case QDBusError::NoServer:
    case QDBusError::Disconnected:
    case QDBusError::Failed:
        return Answer::silent;
    default:
        // Unknown interface or property: this portal does not have it.
        return Answer::lacks;
    }
}

QString PortalInterfaceWatch::owner() {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    message.setArguments({QString::fromLatin1(PortalClient::service)});
    const QDBusMessage reply =
        bus_.call(message, QDBus::Block, static_cast<int>(PortalClient::callPatience.count()));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().first().toString()
               : QString();
}

bool PortalInterfaceWatch::wait(std::stop_token stop) {
    // Read before the question: if the portal is replaced in between, the next owner differs and
    // the question is repeated. Read afterwards, the old portal's no would be pinned to the new
    // one.
    QString asked = owner();
    Answer answer = ask();
    while (answer != Answer::has) {
        if (!clock_->sleepFor(pause_, stop)) {
            return false;
        }
        const QString current = owner();
        // With a no from ":1.20", the loop only sleeps while ":1.20" holds the name; ":1.57", or
        // an empty owner, leads to a new question.
        if (answer == Answer::lacks && current == asked) {
            continue;
        }
        asked = current;
        answer = ask();
    }
    return true;
}

} // namespace platform
