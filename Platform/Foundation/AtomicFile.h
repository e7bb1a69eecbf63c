#pragma once

#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes `contents` to a temporary file beside `path`, flushes it to disk and renames
// it over `path`, so readers see the old file or the new one, never a torn one.
// The new file gets `mode` (less the umask). Throws FileError on failure; the temporary file is removed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0644);

} // namespace platform
