#pragma once

// Spoken measures: a number and a unit («five kilograms» gives 5 kg), squared and cubed
// units, rates with "per" («ten meters per second» 10 m/s) and negative values.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace textnorm::itn::en::measure {

std::optional<std::string> parse(std::string_view span);

// On lower-case text: the written number (with its sign) and the written unit.
std::optional<std::pair<std::string, std::string>> parse_number_and_unit(std::string_view text);

} // namespace textnorm::itn::en::measure
