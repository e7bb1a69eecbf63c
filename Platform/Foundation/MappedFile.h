#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A whole file's bytes, read-only: mapped into memory where the system allows it, otherwise read
// into memory once, so large data files cost address space rather than a copy. The bytes stay
// valid, and unchanged by this process, while the object lives. Move-only.
class MappedFile {
public:
    // Throws FileError "cannot <step> <path>: <reason>" when the file cannot be opened or read (a
    // missing file, a folder, no permission).
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return mapping_ != nullptr ? std::string_view(mapping_, size_) : copy_; }
    std::size_t size() const { return bytes().size(); }
    // Whether the bytes are a mapping (rather than a copy read into memory).
    bool isMapped() const { return mapping_ != nullptr; }

private:
    void release() noexcept;

    const char* mapping_ = nullptr;
    std::size_t size_ = 0;
    std::string copy_;
};

} // namespace platform
