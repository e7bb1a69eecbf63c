/*
 * Advances a state along a velocity by estimating the path's two ends, at time 0 and time 1, and
 * blending them at tNext. One version returns a new vector of doubles, the other overwrites
 * floats.
 */
#include "Sonqua/Shared/Numerics/AnchoredEulerStep.h"

#include <stdexcept>

namespace sonqua {

std::vector<double> anchoredEulerStep(std::span<const double> x, std::span<const double> v, double tCur,
                                      double tNext, bool isLast) {
    if (v.size() < x.size()) {
        throw std::invalid_argument("velocity shorter than the state");
    }
    std::vector<double> next(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        // With x = 2, v = 4, tCur = 0.25 and tNext = 0.5, x1 is 5, x0 is 1 and the blend is 3, the
        // same as x + 0.25 × 4.
        const double x1 = x[i] + (1.0 - tCur) * v[i];
        // The last step lands on x1 itself and ignores tNext.
        if (isLast) {
            next[i] = x1;
        } else {
            const double x0 = x[i] - tCur * v[i];
            next[i] = (1.0 - tNext) * x0 + tNext * x1;
        }
    }
    return next;
}

void anchoredEulerStepInPlace(std::span<float> x, std::span<const float> v, float tCur, float tNext,
                              bool isLast) {
    // A longer velocity is accepted and its tail ignored.
    if (v.size() < x.size()) {
        throw std::invalid_argument("velocity shorter than the state");
    }
    const float toData = 1.0f - tCur;
    const float keepNoise = 1.0f - tNext;
    // Plain loops over contiguous floats: the compiler vectorises them.
    if (isLast) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            x[i] = x[i] + toData * v[i];
        }
        return;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float x1 = x[i] + toData * v[i];
        const float x0 = x[i] - tCur * v[i];
        // Written only after both ends are computed, since each needs the old x[i].
        x[i] = keepNoise * x0 + tNext * x1;
    }
}

} // namespace sonqua
