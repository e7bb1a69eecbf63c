#include "Core/Store/ControlSocket.h"

#include <sys/stat.h>
#include <system_error>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace tamsel {

std::filesystem::path ControlSocket::supportDirectoryPath() {
    return platform::StandardDirectories::applicationSupport() / platform::mainBundleIdentifier();
}

std::filesystem::path ControlSocket::supportDirectory() {
    std::filesystem::path directory = supportDirectoryPath();
    std::error_code ignored;
    std::filesystem::create_directories(directory.parent_path(), ignored);
    // Created private from the start, so no other user can read it before the store narrows it.
    ::mkdir(directory.c_str(), 0700);
    return directory;
}

} // namespace tamsel
