#pragma once

// Spoken telephone numbers and digit sequences: «five five five one two three four»
// gives 555-1234, «plus forty four ...» puts the country code first, dotted numbers
// give 192.168.1.1, a social security number 123-45-6789, spelled product codes RTX 4090.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::telephone {

std::optional<std::string> parse(std::string_view span);

// On lower-case text: an optional "plus" country code, then grouped digits.
std::optional<std::string> parse_phone_number(std::string_view text);

// On lower-case text: the digits of digit words and numbers, with "double" and "triple".
std::optional<std::string> parse_digit_sequence_with_double(std::string_view text);

// Letter groups written in capitals inside a code: "rx", "rtx", "gtx", "amd", "cpu",
// "gpu", "usb", "hdmi".
bool should_uppercase_abbrev(std::string_view letters);

} // namespace textnorm::itn::en::telephone
