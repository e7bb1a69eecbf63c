/*
 * Compares the D-Bus signature of a message or of a single argument with the one its reader
 * expects. Both checks end in one function, which returns the verdict and logs a mismatch.
 */
#include "Platform/Desktop/Shared/DBusReplyShape.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <mutex>
#include <set>
#include <string>

#include "Platform/Log/Logger.h"

namespace platform::DBusReplyShape {
namespace {

QString signatureOf(const QVariant& argument) {
    // A container not yet read arrives as a QDBusArgument and carries its own signature; for other
    // values it follows from the registered type.
    if (argument.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return argument.value<QDBusArgument>().currentSignature();
    }
    const char* signature = QDBusMetaType::typeToSignature(argument.metaType());
    // A type D-Bus does not know gives an empty signature, which equals no real one.
    return signature ? QString::fromLatin1(signature) : QString();
}

bool checked(bool matches, const QString& got, const char* expected, const char* reader) {
    if (matches) {
        return true;
    }
    static std::mutex mutex;
    static std::set<std::string> logged;
    std::lock_guard lock(mutex);
    // Keyed by reader alone: a second mismatch from the same reader stays silent even with another
    // signature. The lock lets several threads check at once.
    if (logged.insert(reader).second) {
        Logger("com.tamselvoice", "desktop")
            .error("{} answered with arguments of type '{}' where '{}' was expected: taken as no answer",
                   log::pub(std::string(reader)), log::pub(got.toStdString()), log::pub(std::string(expected)));
    }
    return false;
}

} // namespace

bool starts(const QDBusMessage& message, const char* signature, const char* reader) {
    const QString got = message.signature();
    // For "ua{sv}", a message of "ua{sv}s" passes and one of "u" does not.
    return checked(got.startsWith(QLatin1String(signature)), got, signature, reader);
}

bool is(const QVariant& argument, const char* signature, const char* reader) {
    const QString got = signatureOf(argument);
    return checked(got == QLatin1String(signature), got, signature, reader);
}

} // namespace platform::DBusReplyShape
