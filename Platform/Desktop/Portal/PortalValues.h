#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The session_handle of a CreateSession answer, which portals give as an object path or as a string.
QString portalSessionHandle(const QVariantMap& results);

// An a{sv} argument of a received message, which comes still marshalled; empty for one of another type.
QVariantMap portalMap(const QVariant& value);

} // namespace platform
