#include "Platform/Desktop/Portal/KdeShortcutDaemon.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QKeySequence>
#include <QStringList>

#include "Platform/Desktop/Shared/DBusReplyShape.h"

namespace platform {

std::optional<std::string> KdeShortcutDaemon::keys(const QString& component, const QString& shortcut) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
        QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("shortcut"));
    // Other desktops install the daemon's bus activation with KDE's libraries: asking must not start it.
    message.setAutoStartService(false);
    // The action's id: component and shortcut, then their friendly names, which the lookup ignores.
    message.setArguments({QStringList{component, shortcut, QString(), QString()}});
    const QDBusMessage reply = bus_.call(message, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage ||
        !DBusReplyShape::starts(reply, "ai", "KDE's shortcut daemon")) {
        return std::nullopt;
    }
    // One key combination per entry, Qt's key code with its modifiers; an empty list is a shortcut the
    // daemon has never heard of, a single 0 one it knows with no key.
    const QList<int> combinations = qdbus_cast<QList<int>>(reply.arguments().first());
    if (combinations.isEmpty()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const int combination : combinations) {
        if (combination != 0) {
            texts.append(QKeySequence(combination).toString(QKeySequence::NativeText));
        }
    }
    return texts.join(QStringLiteral(", ")).toStdString();
}

} // namespace platform
