#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// `fileName` in the first folder of the program's library search path that holds it (LD_LIBRARY_PATH,
// the program's run path, the system's folders): the file dlopen called from the program would open,
// the loader's cache aside. A name with a slash in it is a path already and is returned as it is;
// nullopt when no folder holds the file.
std::optional<std::filesystem::path> findOnProgramLibraryPath(const std::string& fileName);

} // namespace platform
