#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tamsel::app {

// minutesText of a length that keeps changing, formatted again only when the text can change: it shows
// whole seconds under a minute and whole minutes from there, so most updates of a live meeting keep the
// text they had. Formatting asks the locale's measure format each time, which costs more than the rest of
// an update. Not shared between threads.
class CachedMinutesText {
public:
    const std::string& of(std::int64_t milliseconds);

private:
    // What the text is made from: the whole seconds under a minute, the whole minutes (as a negative
    // number, so the two never meet) from there.
    std::optional<std::int64_t> shownAmount_;
    std::string text_;
};

} // namespace tamsel::app
