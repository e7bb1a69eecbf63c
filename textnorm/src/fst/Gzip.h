#pragma once

#include <optional>
#include <span>
#include <string>

namespace textnorm::fst {

// The content of one complete gzip member (header, deflate data, checked trailer); nothing
// when the bytes are not one or are cut short. Bytes after the member are ignored.
std::optional<std::string> gunzip(std::span<const unsigned char> member);

} // namespace textnorm::fst
