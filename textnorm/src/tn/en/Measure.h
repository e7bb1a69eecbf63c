#pragma once

// Quantities with a unit: 5 km five kilometers, 72°F seventy two degrees Fahrenheit,
// 10x20 m2 ten by twenty square meters, 2.5-inch, 1.5x, 5 mg/ml.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::measure {

struct UnitInfo {
    std::string_view singular;
    std::string_view plural;
};

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::measure
