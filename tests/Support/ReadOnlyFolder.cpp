/*
 * Takes write access from a folder on construction and gives it back on destruction. The effective
 * user picks the means, a mount for root and permission bits otherwise, and mounted_ tells the
 * destructor whether there is a mount to undo.
 */
#include "tests/Support/ReadOnlyFolder.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

#include <system_error>
#include <utility>

namespace tamsel::testing {

namespace {

namespace fs = std::filesystem;

void setWritable(const fs::path& folder, bool writable) {
    std::error_code ignored;
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    // Covers the folder's direct entries only, without descending into subfolders.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_write, options, ignored);
    }
    fs::permissions(folder, fs::perms::owner_write, options, ignored);
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
        setWritable(folder_, false);
        return;
    }
    if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        whyNot_ = std::string("cannot bind-mount the folder: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
    // A bind mount ignores MS_RDONLY when first made, hence this second call. mounted_ is already
    // set, so the mount is detached even if this fails.
    if (::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        whyNot_ = std::string("cannot mount the folder read-only: ") + std::strerror(errno);
    }
}

ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    } else if (::geteuid() != 0) {
        setWritable(folder_, true);
    }
}

} // namespace tamsel::testing
