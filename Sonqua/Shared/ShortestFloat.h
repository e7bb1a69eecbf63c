#pragma once

#include <cstdlib>

#include <fmt/format.h>

namespace sonqua {

// A float as the double of its shortest decimal form, so JSON shows 0.9f as 0.9 rather
// than 0.899999976158.
inline double shortestDouble(float value) {
    return std::strtod(fmt::format("{}", value).c_str(), nullptr);
}

} // namespace sonqua
