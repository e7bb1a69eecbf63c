/*
 * Derives the resource folder from the executable's path and looks up files by name and extension.
 */
#include "Sonqua/Shared/PackageResources.h"

#include <system_error>

#include "Platform/Foundation/Bundle.h"

namespace sonqua {

std::filesystem::path packageResourceDirectory() {
    return platform::executablePath().parent_path().parent_path() / "share" / "sonqua";
}

std::optional<std::filesystem::path> packageResource(std::string_view baseName, std::string_view extension,
                                                     const std::filesystem::path& directory) {
    std::filesystem::path file = directory / (std::string(baseName) + "." + std::string(extension));
    std::error_code error;
    // The error_code overload returns false instead of throwing when the path cannot be examined,
    // so that case also ends as nothing.
    if (!std::filesystem::is_regular_file(file, error)) {
        return std::nullopt;
    }
    return file;
}

} // namespace sonqua
