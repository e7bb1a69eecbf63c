#include "Platform/Desktop/AtSpi/AtSpiAccessibility.h"

#include <atspi/atspi.h>

#include "Platform/Desktop/AtSpi/Internal/AtSpiElement.h"
#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

namespace platform {
namespace {

// Finding the application asks the bus, not the application.
constexpr std::chrono::milliseconds applicationLookupTimeout{50};

} // namespace

AccessibleElementPointer AtSpiAccessibility::applicationElement(std::int64_t processIdentifier) {
    const auto lock = atspi_internal::lockSession();
    if (!atspi_internal::sessionIsOpen()) {
        return nullptr;
    }
    atspi_internal::dispatchPendingMessages();
    atspi_internal::setRequestTimeout(applicationLookupTimeout);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop == nullptr) {
        return nullptr;
    }
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, &error);
    AtspiAccessible* found = nullptr;
    for (gint index = 0; error == nullptr && found == nullptr && index < count; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        if (application == nullptr) {
            continue;
        }
        if (error == nullptr && atspi_accessible_get_process_id(application, &error) == processIdentifier &&
            error == nullptr) {
            found = application;
        } else {
            g_object_unref(application);
        }
        g_clear_error(&error);
    }
    g_clear_error(&error);
    g_object_unref(desktop);
    if (found == nullptr) {
        return nullptr;
    }
    // The answers must be the application's own now, not what an earlier capture saw.
    atspi_accessible_set_cache_mask(found, ATSPI_CACHE_NONE);
    atspi_accessible_clear_cache(found);
    return std::make_shared<atspi_internal::AtSpiElement>(found);
}

} // namespace platform
