/*
 * Remembers the last published fraction, the largest one still waiting and the time of the last
 * publication, and lets a report out once the interval has passed or the download is whole.
 */
#include "Core/Speech/ProgressPacing.h"

#include <algorithm>

namespace tamsel {

void ProgressPacing::restart(double published, std::chrono::steady_clock::time_point now) {
    published_ = published;
    heldBack_ = -1;
    publishedAt_ = now;
}

std::optional<double> ProgressPacing::report(double fraction, std::chrono::steady_clock::time_point now) {
    // After 0.40 goes out, 0.43 at 50 ms waits; 0.42 at 120 ms then publishes 0.43.
    const double largest = std::max({fraction, published_, heldBack_});
    if (now - publishedAt_ < interval && largest < 1.0) {
        heldBack_ = largest;
        return std::nullopt;
    }
    heldBack_ = -1;
    publishedAt_ = now;
    published_ = largest;
    return largest;
}

std::optional<double> ProgressPacing::takeHeldBack() {
    const double heldBack = heldBack_;
    heldBack_ = -1;
    if (heldBack > published_) {
        published_ = heldBack;
        return heldBack;
    }
    return std::nullopt;
}

} // namespace tamsel
