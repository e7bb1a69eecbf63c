#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sonqua {

// The speech package's resource directory: the data installed with the program, in "share/sonqua" beside
// the folder of the running executable ("<prefix>/share/sonqua" for "<prefix>/bin/tamsel").
std::filesystem::path packageResourceDirectory();

// The file "<baseName>.<extension>" of `directory` (by default the package's resource directory); nothing
// when it is not a regular file there.
std::optional<std::filesystem::path>
packageResource(std::string_view baseName, std::string_view extension,
                const std::filesystem::path& directory = packageResourceDirectory());

} // namespace sonqua
