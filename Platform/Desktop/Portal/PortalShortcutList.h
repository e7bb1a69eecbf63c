#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace platform {

// One entry of the shortcut portal's a(sa{sv}) lists: a shortcut's id and its properties.
struct PortalShortcutEntry {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcutEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry);

// Makes the list known to Qt's D-Bus marshalling; safe to call any number of times.
void registerPortalShortcutList();

} // namespace platform

Q_DECLARE_METATYPE(platform::PortalShortcutEntry)
