#include "Core/Store/StoreOpeningLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

#include "Platform/Foundation/Error.h"

namespace tamsel {

StoreOpeningLock::StoreOpeningLock(const std::filesystem::path& directory) {
    try {
        platform::File file(directory / fileName, O_RDWR | O_CREAT);
        while (::flock(file.descriptor(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                return;
            }
        }
        file_ = std::move(file);
    } catch (const platform::FileError&) {
        // No lock: see the constructor's comment.
    }
}

} // namespace tamsel
