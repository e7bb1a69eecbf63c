#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

#include <atspi/atspi.h>

namespace platform::atspi_internal {
namespace {

std::recursive_mutex& sessionMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

GMainContext* sessionContext = nullptr;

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

void setRequestTimeout(std::chrono::milliseconds timeout) {
    const auto milliseconds = static_cast<gint>(timeout.count());
    atspi_set_timeout(milliseconds, milliseconds);
}

} // namespace platform::atspi_internal
