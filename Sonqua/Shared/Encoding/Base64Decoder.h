#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sonqua {

// Standard Base64 (RFC 4648 alphabet, "=" padding). Characters outside the alphabet, such as line
// breaks and spaces, are skipped; what remains must be whole groups of four with at most two "=" and
// only at the very end, else there is no result. Empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

} // namespace sonqua
