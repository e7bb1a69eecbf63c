#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames
// it over `path`, so readers see the old file or the new one, never a torn one.
// Throws FileError on failure; the temporary file is removed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

} // namespace platform
