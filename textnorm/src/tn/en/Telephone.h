#pragma once

// Telephone numbers: digit groups read digit by digit ((555) 123-4567), a leading
// plus, and dashed numbers with letter words (1-800-FLOWERS).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm::tn::en::telephone {

std::vector<std::string> split_phone_groups(std::string_view text);
std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::tn::en::telephone
