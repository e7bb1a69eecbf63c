#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The whole file as bytes. Throws FileError, naming the path and the reason, when it cannot
// be opened or read (a missing file, a folder, no permission).
std::string readFileContents(const std::filesystem::path& path);

} // namespace platform
