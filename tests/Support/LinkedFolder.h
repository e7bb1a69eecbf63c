#pragma once

#include <filesystem>

namespace tamsel::testing {

// Puts a copy of the folder `from` at `to` as hard links where the file system allows (the real models'
// graphs are hundreds of megabytes), a plain copy where it does not; the folders above `to` are made.
void linkFolder(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace tamsel::testing
