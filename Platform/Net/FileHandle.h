#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

// An open file descriptor for writing a body to disk, closed when the object goes away. Throws
// FileError, naming the path, when an operation fails.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens an existing file for writing, or creates it with the umask's permissions.
    static FileHandle openForWriting(const std::filesystem::path& path);
    // Creates a file that must not exist yet (not even as a dangling link), readable and writable by
    // its owner only: the safe way to make a temporary file, whose name the caller makes unguessable.
    static FileHandle createExclusive(const std::filesystem::path& path);

    bool isOpen() const { return descriptor_ >= 0; }
    const std::filesystem::path& path() const { return path_; }

    // Writes all of `bytes` at the current position.
    void write(std::string_view bytes);
    void seekToEnd();
    void truncate();
    // Closes now instead of at destruction, reporting the error a deferred write may surface.
    void close();

private:
    FileHandle(int descriptor, std::filesystem::path path);

    int descriptor_ = -1;
    std::filesystem::path path_;
};

} // namespace platform
