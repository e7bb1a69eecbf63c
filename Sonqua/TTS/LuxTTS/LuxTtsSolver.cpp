/*
 * Works out the frame budget of a synthesis and spreads it over the tokens, while the time
 * schedule and the Euler update are passed on to the shared numerics helpers.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsSolver.h"

#include <cmath>
#include <limits>

#include "Sonqua/Shared/Numerics/AnchoredEulerStep.h"
#include "Sonqua/Shared/Numerics/ShiftedTimeSchedule.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

namespace sonqua::LuxTtsSolver {

std::int64_t featuresLength(std::int64_t promptFrames, std::int64_t promptTokenCount,
                            std::int64_t textTokenCount, double speed) {
    // For 200 prompt frames, 40 prompt tokens, 60 text tokens and speed 1.5: 200 / 40 × 60 / 1.5 =
    // 200 generated frames, 400 in total.
    const double generated =
        std::ceil(static_cast<double>(promptFrames) / static_cast<double>(promptTokenCount) *
                  static_cast<double>(textTokenCount) / speed);
    const double total = static_cast<double>(promptFrames) + generated;
    // 2^63 is the first double past the 64-bit range; converting it or anything larger is undefined.
    constexpr double limit = 9223372036854775808.0;
    // The negated comparison is also true for NaN, which therefore saturates instead of reaching
    // the cast.
    if (!(total < limit)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(total);
}

std::vector<double> timeSteps(int numSteps, double tShift) {
    return shiftedTimeSchedule(numSteps, tShift);
}

std::vector<std::int64_t> tokensIndex(std::int64_t tokensCount, std::int64_t featuresLength) {
    const std::int64_t perToken = featuresLength / tokensCount;
    if (perToken < 1) {
        throw LuxTtsError::degenerateDuration(featuresLength, tokensCount);
    }
    // Starting with the pad index everywhere means only the covered frames need writing: 10 frames
    // over 3 tokens give 3 each, so frames 0 to 8 map to tokens 0 to 2 and frame 9 keeps index 3.
    std::vector<std::int64_t> index(static_cast<std::size_t>(featuresLength), tokensCount);
    const std::int64_t covered = perToken * tokensCount;
    for (std::int64_t f = 0; f < covered; ++f) {
        index[static_cast<std::size_t>(f)] = f / perToken;
    }
    return index;
}

std::vector<double> anchorEulerUpdate(std::span<const double> x, std::span<const double> v, double tCur,
                                      double tNext, bool isLast) {
    return anchoredEulerStep(x, v, tCur, tNext, isLast);
}

} // namespace sonqua::LuxTtsSolver
