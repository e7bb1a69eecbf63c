#pragma once

#include <filesystem>
#include <string>

namespace tamsel::testing {

// Writes `contents` to `path` as they are, making the folders on the way.
void writeFile(const std::filesystem::path& path, const std::string& contents);
// The bytes of the file at `path`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

} // namespace tamsel::testing
