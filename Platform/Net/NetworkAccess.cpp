/*
 * Keeps one atomic flag for the whole process, so that threads can switch and read it without a
 * lock.
 */
#include "Platform/Net/NetworkAccess.h"

#include <atomic>

namespace platform {

namespace {

std::atomic<bool>& offlineSwitch() {
    static std::atomic<bool> offline{false};
    return offline;
}

} // namespace

bool NetworkAccess::isOffline() {
    return offlineSwitch().load();
}

void NetworkAccess::setOffline(bool offline) {
    offlineSwitch().store(offline);
}

} // namespace platform
