#include "Core/Store/StoreOpeningLock.h"

#include "Platform/Foundation/Error.h"

namespace tamsel {

StoreOpeningLock::StoreOpeningLock(const std::filesystem::path& directory) {
    try {
        lock_.emplace(platform::ExclusiveFileLock::acquire(directory / fileName, {}));
    } catch (const platform::FileError&) {
        // No lock: see the constructor's comment.
    }
}

} // namespace tamsel
