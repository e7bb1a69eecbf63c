#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "Platform/WindowServer/WindowList.h"

namespace platform {

// A window list a test sets: front to back, or unavailable (the default is an empty list).
class FakeWindowList final : public WindowList {
public:
    std::optional<std::vector<WindowInfo>> onScreenWindows() override;

    void setWindows(std::optional<std::vector<WindowInfo>> windows);
    int readCount() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<WindowInfo>> windows_ = std::vector<WindowInfo>{};
    int reads_ = 0;
};

} // namespace platform
