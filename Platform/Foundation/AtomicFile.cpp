/*
 * Replaces a file by way of a uniquely named sibling: write, flush, rename over the target, then
 * flush the folder. A rename ahead of the first flush could leave an incomplete file under the
 * final name after a crash.
 */
#include "Platform/Foundation/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/UUID.h"

namespace platform {

void writeFileAtomically(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    std::filesystem::path temporary = path;
    temporary += "." + UUID::random().uuidString() + ".tmp";

    // Opened outside the try, so when this fails, for instance because O_EXCL finds the name
    // taken, nothing is unlinked.
    File file(temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
    try {
        file.write(contents);
        file.sync();
        file.close();
        if (std::rename(temporary.c_str(), path.c_str()) != 0) {
            throw fileError("replace", path, errno);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Make the rename itself durable; a folder that cannot be flushed leaves that to the system.
    try {
        File(path.parent_path().empty() ? "." : path.parent_path(), O_RDONLY | O_DIRECTORY).sync();
    } catch (const FileError&) {
    }
}

} // namespace platform
