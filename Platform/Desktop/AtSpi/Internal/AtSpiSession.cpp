#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

#include <atspi/atspi.h>

namespace platform::atspi_internal {
namespace {

std::recursive_mutex& sessionMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

GMainContext* sessionContext = nullptr;
// Held with a reference; guarded by the session lock.
AtspiAccessible* focusedElement = nullptr;

void forgetFocused() {
    if (focusedElement != nullptr) {
        g_object_unref(focusedElement);
        focusedElement = nullptr;
    }
}

// Screen readers follow focus by its events, for no search of a large tree finds it quickly; every
// toolkit reports them once a listener is registered.
void focusChanged(AtspiEvent* event, void*) {
    if (event->source == nullptr) {
        return;
    }
    if (event->detail1 != 0) {
        forgetFocused();
        focusedElement = ATSPI_ACCESSIBLE(g_object_ref(event->source));
    } else if (event->source == focusedElement) {
        forgetFocused();
    }
}

void followFocus() {
    AtspiEventListener* listener = atspi_event_listener_new(focusChanged, nullptr, nullptr);
    GError* error = nullptr;
    atspi_event_listener_register(listener, "object:state-changed:focused", &error);
    if (error != nullptr) {
        g_error_free(error);
    }
    // The registration keeps the listener for the life of the process.
}

} // namespace

std::unique_lock<std::recursive_mutex> lockSession() {
    return std::unique_lock(sessionMutex());
}

bool sessionIsOpen() {
    static const bool open = [] {
        // 0 connected now, 1 connected before; anything else found no bus.
        const int result = atspi_init();
        if (result != 0 && result != 1) {
            return false;
        }
        sessionContext = g_main_context_new();
        atspi_set_main_context(sessionContext);
        followFocus();
        return true;
    }();
    return open;
}

void dispatchPendingMessages() {
    if (sessionContext == nullptr) {
        return;
    }
    for (int round = 0; round < 1000 && g_main_context_iteration(sessionContext, FALSE); ++round) {
    }
}

AtspiAccessible* lastFocused() {
    return focusedElement == nullptr ? nullptr : ATSPI_ACCESSIBLE(g_object_ref(focusedElement));
}

void setRequestTimeout(std::chrono::milliseconds timeout) {
    const auto milliseconds = static_cast<gint>(timeout.count());
    atspi_set_timeout(milliseconds, milliseconds);
}

} // namespace platform::atspi_internal
