/*
 * Warps evenly spaced fractions into solver times, both ends included.
 */
#include "Sonqua/Shared/Numerics/ShiftedTimeSchedule.h"

namespace sonqua {

std::vector<double> shiftedTimeSchedule(int stepCount, double shift) {
    if (stepCount <= 0) {
        return {0.0};
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(stepCount) + 1);
    for (int j = 0; j <= stepCount; ++j) {
        const double u = static_cast<double>(j) / static_cast<double>(stepCount);
        // With shift 2, u = 0.5 becomes 1 / 1.5 = 2/3; shift 1 leaves u as it is.
        times.push_back(shift * u / ((shift - 1.0) * u + 1.0));
    }
    return times;
}

} // namespace sonqua
