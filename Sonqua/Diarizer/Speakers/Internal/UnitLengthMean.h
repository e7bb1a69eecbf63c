#pragma once

#include <span>
#include <vector>

namespace sonqua::internal {

// The mean of the vectors as long as the first one, at unit length; vectors of another length are
// skipped. The first vector must not be empty.
std::vector<float> unitLengthMean(std::span<const std::span<const float>> vectors);

} // namespace sonqua::internal
