/*
 * Computes a descending list of noise levels by interpolating between the rho-th roots of the two
 * limits and raising each point back to the power rho.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2DiffusionSchedule.h"

#include <cmath>
#include <stdexcept>

namespace sonqua::StyleTTS2DiffusionSchedule {

std::vector<double> karrasSigmas(std::int64_t numSteps, double sigmaMin, double sigmaMax, double rho) {
    if (numSteps < 2) {
        throw std::invalid_argument("a Karras schedule needs at least 2 steps");
    }
    const double a = std::pow(sigmaMax, 1.0 / rho);
    const double b = std::pow(sigmaMin, 1.0 / rho);
    std::vector<double> sigmas;
    sigmas.reserve(static_cast<std::size_t>(numSteps + 1));
    for (std::int64_t i = 0; i < numSteps; ++i) {
        // At least two steps keep the divisor nonzero. Limits 9 and 1 with rho 2 and three steps
        // give 9, 4, 1, 0.
        const double fraction = static_cast<double>(i) / static_cast<double>(numSteps - 1);
        sigmas.push_back(std::pow(a + fraction * (b - a), rho));
    }
    sigmas.push_back(0.0);
    return sigmas;
}

} // namespace sonqua::StyleTTS2DiffusionSchedule
