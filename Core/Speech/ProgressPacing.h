#pragma once

#include <chrono>
#include <optional>

namespace tamsel {

// Paces a download's progress for the main thread: a transfer reports every chunk, but at most one
// fraction per `interval` is published, a fraction never goes back, and the whole (1) always goes out.
// Not thread-safe: its owner calls it under its own lock.
class ProgressPacing {
public:
    static constexpr std::chrono::milliseconds interval{100};

    // A new download, whose first fraction `published` went out at `now`.
    void restart(double published, std::chrono::steady_clock::time_point now);
    // The fraction to publish for a report of `fraction` at `now`, or nothing while it is held back.
    std::optional<double> report(double fraction, std::chrono::steady_clock::time_point now);
    // The largest fraction held back since the last publication, once, when the download ends.
    std::optional<double> takeHeldBack();

private:
    double published_ = 0;
    double heldBack_ = -1;
    std::chrono::steady_clock::time_point publishedAt_;
};

} // namespace tamsel
