#include "Platform/Desktop/AtSpi/AtSpiAccessibility.h"

#include <atspi/atspi.h>

#include "Platform/Desktop/AtSpi/Internal/AtSpiElement.h"
#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

namespace platform {
namespace {

// Finding the application asks the bus, not the application.
constexpr std::chrono::milliseconds applicationLookupTimeout{50};
// One read of an application, from finding it to the last element asked: whatever does not answer
// within it gives nothing, so no application can hold up a dictation.
constexpr std::chrono::milliseconds readTime{500};

AtspiAccessible* findApplication(std::int64_t processIdentifier) {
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
    return found;
}

} // namespace

void AtSpiAccessibility::connectAhead() {
    atspi_internal::AtSpiSession::shared().connect();
}

AccessibleElementPointer AtSpiAccessibility::applicationElement(std::int64_t processIdentifier) {
    const atspi_internal::Deadline deadline = std::chrono::steady_clock::now() + readTime;
    auto element = std::make_shared<AccessibleElementPointer>();
    const bool found =
        atspi_internal::AtSpiSession::shared().run(deadline, [processIdentifier, deadline, element] {
            atspi_internal::setRequestTimeout(applicationLookupTimeout);
            AtspiAccessible* application = findApplication(processIdentifier);
            if (application == nullptr) {
                return;
            }
            // The answers must be the application's own now, not what an earlier read saw; libatspi
            // keeps what it reads next current from the application's events. Without its cache it
            // would ask the application for states while it handles an event, from within its own
            // dispatch of the connection, and wait on itself for ever.
            atspi_accessible_clear_cache(application);
            *element = std::make_shared<atspi_internal::AtSpiElement>(application, deadline);
        });
    return found ? *element : nullptr;
}

} // namespace platform
