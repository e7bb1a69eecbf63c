/*
 * Marshals shortcut entries to and from D-Bus structures, reading the fields in the order they are
 * written.
 */
#include "Platform/Desktop/Portal/PortalShortcutList.h"

#include <QDBusMetaType>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// The entry is registered as well as the list, since Qt builds the list's signature from its
// element's.
void registerPortalShortcutList() {
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<PortalShortcutList>();
}

} // namespace platform
