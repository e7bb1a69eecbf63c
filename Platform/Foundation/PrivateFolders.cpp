/*
 * Walks the normalized path from its start, making each parent before its child: "/a/b" tries
 * "/a", then "/a/b".
 */
#include "Platform/Foundation/PrivateFolders.h"

#include <cerrno>
#include <sys/stat.h>

#include "Platform/Foundation/File.h"

namespace platform {

void createPrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path path;
    for (const auto& part : folder.lexically_normal()) {
        path /= part;
        if (part.empty() || part == "/" || part == "." || part == "..") {
            continue;
        }
        if (::mkdir(path.c_str(), 0700) == 0) {
            continue;
        }
        // Saved at once, since the stat below may overwrite errno.
        const int reason = errno;
        struct stat status {};
        if (reason != EEXIST || ::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            // Where something other than a folder holds the name, ENOTDIR says more than EEXIST.
            throw fileError("create", path, reason == EEXIST ? ENOTDIR : reason);
        }
    }
}

} // namespace platform
