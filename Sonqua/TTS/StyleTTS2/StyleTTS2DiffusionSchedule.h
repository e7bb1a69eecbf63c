#pragma once

#include <cstdint>
#include <vector>

namespace sonqua::StyleTTS2DiffusionSchedule {

// The Karras noise levels of a sampler: `numSteps` levels from sigmaMax down to sigmaMin, evenly spaced
// in their rho-th root, then 0. The fused sampler carries its own schedule; this stands beside it.
// Throws std::invalid_argument for fewer than 2 steps.
std::vector<double> karrasSigmas(std::int64_t numSteps, double sigmaMin, double sigmaMax, double rho);

} // namespace sonqua::StyleTTS2DiffusionSchedule
