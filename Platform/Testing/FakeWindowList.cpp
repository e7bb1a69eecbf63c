/*
 * Returns a copy of whatever list the test last set and counts each read, including reads that
 * find the list unavailable.
 */
#include "Platform/Testing/FakeWindowList.h"

namespace platform {

std::optional<std::vector<WindowInfo>> FakeWindowList::onScreenWindows() {
    std::lock_guard lock(mutex_);
    ++reads_;
    return windows_;
}

void FakeWindowList::setWindows(std::optional<std::vector<WindowInfo>> windows) {
    std::lock_guard lock(mutex_);
    windows_ = std::move(windows);
}

int FakeWindowList::readCount() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

} // namespace platform
