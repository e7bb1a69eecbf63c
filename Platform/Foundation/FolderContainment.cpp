/*
 * Resolves both paths on disk first and only then compares them as text, so links and ".." cannot
 * disguise the location.
 */
#include "Platform/Foundation/FolderContainment.h"

#include <system_error>

namespace platform {

bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (!path.is_absolute()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::canonical(folder, error);
    if (error) {
        return false;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return false;
    }
    const std::filesystem::path relative = resolved.lexically_relative(root);
    // With root /a/b, /a/b/c gives "c" and passes, while /a/bc gives "../bc" and fails.
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

} // namespace platform
