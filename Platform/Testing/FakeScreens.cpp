/*
 * Picks the main screen by the test's index, or the first display when none is set.
 */
#include "Platform/Testing/FakeScreens.h"

namespace platform {

std::optional<ScreenInfo> FakeScreens::mainScreen() {
    const std::size_t index = mainIndex_.value_or(0);
    // Also covers an empty list, where even index 0 is out of range.
    if (index >= screens_.size()) {
        return std::nullopt;
    }
    return screens_[index];
}

} // namespace platform
