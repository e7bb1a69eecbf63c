#pragma once

// United States street addresses: 123 N Main St, Springfield, IL 62704 reads one
// twenty three North Main Street, Springfield, Illinois six two seven zero four.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::address {

std::optional<std::string> parse(std::string_view span);
// Read like a year, with "oh" as "zero": 1905 nineteen zero five.
std::string read_house_number(std::uint32_t n);

} // namespace textnorm::tn::en::address
