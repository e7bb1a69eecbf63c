#pragma once

// Spoken punctuation: «question mark» gives ?, «comma» gives ,.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::punctuation {

std::optional<std::string> parse(std::string_view span);

} // namespace textnorm::itn::en::punctuation
