#pragma once

#include <QDBusMessage>
#include <QVariant>

// Whether what a peer on the bus sent has the shape its reader takes. Any program on the session bus can
// own a name and answer in any shape, and Qt's readers of a container end the process on one of another
// shape: each reader checks first and takes a wrong one as no answer, which is logged once per reader.
namespace platform::DBusReplyShape {

// The message's arguments begin with these types (a D-Bus signature, such as "ua{sv}"); later ones are
// left to the reader. `reader` names what was asked, for the log.
bool starts(const QDBusMessage& message, const char* signature, const char* reader);
// One argument, still marshalled or already read, is of exactly this type.
bool is(const QVariant& argument, const char* signature, const char* reader);

} // namespace platform::DBusReplyShape
