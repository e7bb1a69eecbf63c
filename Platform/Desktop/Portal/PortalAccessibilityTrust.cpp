/*
 * Answers whether there is trust by reading the global shortcuts portal's version: whatever its
 * value, a successful read counts as yes.
 */
#include "Platform/Desktop/Portal/PortalAccessibilityTrust.h"

#include "Platform/Desktop/Portal/PortalClient.h"

namespace platform {

PortalAccessibilityTrust::PortalAccessibilityTrust(std::shared_ptr<PortalClient> client)
    : client_(std::move(client)) {}

bool PortalAccessibilityTrust::isTrusted() {
    return client_
        ->property(QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("version"))
        .has_value();
}

} // namespace platform
