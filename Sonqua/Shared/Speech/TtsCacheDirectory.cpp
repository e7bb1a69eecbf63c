#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"

#include <system_error>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace sonqua {

std::filesystem::path TtsCacheDirectory::ensure() {
    // The fixed place under the home folder, not $XDG_CACHE_HOME: the engines' downloaders and their
    // users look for the assets there.
    const std::filesystem::path folder = platform::StandardDirectories::home() / ".cache" / "sonqua";
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        return folder;
    }
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw platform::fileError("create", folder, error);
    }
    return folder;
}

} // namespace sonqua
