/*
 * Unpacks values of portal messages whose type varies, giving an empty result where a value does
 * not fit.
 */
#include "Platform/Desktop/Portal/PortalValues.h"

#include <QDBusArgument>
#include <QDBusObjectPath>

namespace platform {

QString portalSessionHandle(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // toString() gives nothing for an object path, so that type is taken out first.
    if (handle.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        return handle.value<QDBusObjectPath>().path();
    }
    // A missing handle ends here too, as an empty string.
    return handle.toString();
}

QVariantMap portalMap(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QVariantMap map;
        // Read as a map, another shape would end the process.
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentSignature() == QLatin1String("a{sv}")) {
            argument >> map;
        }
        return map;
    }
    return value.toMap();
}

} // namespace platform
