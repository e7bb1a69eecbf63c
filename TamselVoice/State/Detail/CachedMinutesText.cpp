/*
 * Turns a changing length into text and rebuilds that text only when the number it is keyed by
 * changes.
 */
#include "TamselVoice/State/Detail/CachedMinutesText.h"

#include <algorithm>

#include "TamselVoice/State/Timeline.h"

namespace tamsel::app {

const std::string& CachedMinutesText::of(std::int64_t milliseconds) {
    constexpr std::int64_t second = 1'000;
    constexpr std::int64_t minute = 60 * second;
    // 59,999 ms gives 59, 60,000 gives -1 and 125,000 gives -2.
    const std::int64_t amount =
        milliseconds < minute ? std::max<std::int64_t>(milliseconds, 0) / second : -(milliseconds / minute);
    if (amount != shownAmount_) {
        shownAmount_ = amount;
        text_ = minutesText(milliseconds);
    }
    return text_;
}

} // namespace tamsel::app
