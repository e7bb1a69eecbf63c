#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "Platform/Foundation/Error.h"

namespace platform {

// The error of a failed step on `path`: "cannot <step> <path>: <reason>", the reason as the system
// words it.
FileError fileError(std::string_view step, const std::filesystem::path& path, std::error_code reason);
// The same for an errno value.
FileError fileError(std::string_view step, const std::filesystem::path& path, int errorNumber);

// An open file descriptor, closed when the object goes away (a failure to close is then ignored).
// Interrupted calls are retried and partial transfers continued, so a read or write either moves
// every byte it can or throws FileError "cannot <step> <path>: <reason>".
class File {
public:
    File() = default;
    // open(2) with O_CLOEXEC added; `mode` applies when the file is created (O_CREAT), less the umask.
    File(const std::filesystem::path& path, int flags, unsigned mode = 0600);
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static File openForReading(const std::filesystem::path& path);
    // Opens an existing file for writing, or creates it with the umask's permissions.
    static File openForWriting(const std::filesystem::path& path);
    // Creates a file that must not exist yet (not even as a dangling link), readable and writable by
    // its owner only: the safe way to make a temporary file, whose name the caller makes unguessable.
    static File createExclusive(const std::filesystem::path& path);

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }

    // Reads up to `count` bytes at the current position; fewer only at the end of the file.
    std::size_t read(void* bytes, std::size_t count);
    // Reads up to `count` bytes at `offset`, leaving the position alone; fewer only at the end.
    std::size_t readAt(void* bytes, std::size_t count, std::int64_t offset);
    // Writes every byte at the current position.
    void write(std::string_view bytes);
    void write(const void* bytes, std::size_t count);
    // Writes every byte at `offset`, leaving the position alone.
    void writeAt(const void* bytes, std::size_t count, std::int64_t offset);
    // lseek(2): returns the new position.
    std::int64_t seek(std::int64_t offset, int whence);
    std::int64_t seekToEnd();
    // Cuts or extends the file to `length` bytes; the position stays where it was.
    void truncate(std::int64_t length);
    std::int64_t size() const;
    bool isRegularFile() const;
    // Flushes the file's data and attributes to the disk.
    void sync();
    // Closes now instead of at destruction, reporting the error a deferred write may surface; the file
    // is closed either way.
    void close();

private:
    void writeAll(const void* bytes, std::size_t count, const std::int64_t* offset);
    std::size_t readAll(void* bytes, std::size_t count, const std::int64_t* offset);
    [[noreturn]] void fail(const char* step) const;

    int descriptor_ = -1;
    std::filesystem::path path_;
};

// The whole file, of at most `maxBytes` bytes (files of /proc, which report no size, included).
// Throws FileError "cannot read <path>: <reason>" when it cannot be opened or read (a missing file,
// a folder, no permission) or is larger than `maxBytes`.
std::string readFile(const std::filesystem::path& path,
                     std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

} // namespace platform
