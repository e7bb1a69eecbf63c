#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace tamsel::internal {

// An open file descriptor whose operations throw platform::FileError (with the path and the system's
// reason) and retry interrupted or partial transfers. The destructor closes and ignores a failure.
class PosixFile {
public:
    // open(2) with O_CLOEXEC added; `mode` applies when the file is created.
    PosixFile(const std::filesystem::path& path, int flags, unsigned mode = 0600);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&&) = delete;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }

    // Writes every byte at the current position.
    void write(const void* bytes, std::size_t count);
    // Writes every byte at `offset`, leaving the position alone.
    void writeAt(const void* bytes, std::size_t count, std::int64_t offset);
    // Reads up to `count` bytes at `offset`; fewer only at the end of the file.
    std::size_t readAt(void* bytes, std::size_t count, std::int64_t offset);
    std::int64_t seekToEnd() { return seek(0, SEEK_END); }
    // lseek(2): returns the new position.
    std::int64_t seek(std::int64_t offset, int whence);
    void truncate(std::int64_t length);
    std::int64_t size() const;
    bool isRegularFile() const;
    // Closes and reports a failure; the file is closed either way.
    void close();

private:
    // Writes every byte at `offset`, or at the current position when there is none.
    void writeAll(const void* bytes, std::size_t count, std::optional<std::int64_t> offset);
    [[noreturn]] void fail(const char* step) const;

    std::filesystem::path path_;
    int descriptor_ = -1;
};

} // namespace tamsel::internal
