#include "Platform/Foundation/MappedFile.h"

#include <fcntl.h>
#include <utility>

#include <sys/mman.h>

#include "Platform/Foundation/File.h"

namespace platform {

MappedFile::MappedFile(const std::filesystem::path& path) {
    const File file = File::openForReading(path);
    const std::int64_t length = file.isRegularFile() ? file.size() : 0;
    if (length <= 0) {
        // Folders fail here as read(2) does; pipes, devices and /proc files, which report no size,
        // are read to their end.
        copy_ = readFile(path);
        return;
    }
    void* address =
        ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (address != MAP_FAILED) {
        mapping_ = static_cast<const char*>(address);
        size_ = static_cast<std::size_t>(length);
        // The mapping outlives the descriptor.
        return;
    }
    // File systems that cannot map still read.
    copy_ = readFile(path);
}

MappedFile::~MappedFile() {
    release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), size_(std::exchange(other.size_, 0)),
      copy_(std::move(other.copy_)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        size_ = std::exchange(other.size_, 0);
        copy_ = std::move(other.copy_);
    }
    return *this;
}

void MappedFile::release() noexcept {
    if (mapping_ != nullptr) {
        ::munmap(const_cast<char*>(mapping_), size_);
        mapping_ = nullptr;
        size_ = 0;
    }
}

} // namespace platform
