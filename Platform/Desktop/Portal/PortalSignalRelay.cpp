/*
 * Keeps a function and calls it directly for each delivered message, so it must not be empty.
 */
#include "Platform/Desktop/Portal/PortalSignalRelay.h"

#include <utility>

namespace platform {

PortalSignalRelay::PortalSignalRelay(std::function<void(const QDBusMessage&)> handler)
    : handler_(std::move(handler)) {}

void PortalSignalRelay::deliver(const QDBusMessage& message) {
    handler_(message);
}

} // namespace platform
