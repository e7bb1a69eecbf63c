#pragma once

#include <span>
#include <vector>

namespace sonqua {

// One step of a flow-matching solver that re-anchors on both ends instead of stepping along the velocity:
// from the state x at time tCur and the predicted velocity v it estimates the data, x1 = x + (1 − tCur) × v,
// and the noise, x0 = x − tCur × v, and returns the mix (1 − tNext) × x0 + tNext × x1; the last step
// returns x1 itself. Only the first x.size() values of v are read; throws std::invalid_argument when v is
// shorter than x.
std::vector<double> anchoredEulerStep(std::span<const double> x, std::span<const double> v, double tCur,
                                      double tNext, bool isLast);

// The same in single precision, in place on `x`.
void anchoredEulerStepInPlace(std::span<float> x, std::span<const float> v, float tCur, float tNext,
                              bool isLast);

} // namespace sonqua
