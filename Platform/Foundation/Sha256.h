#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// SHA-256 (FIPS 180-4), fed in pieces of any size. A downloaded file is checked against the digest its
// publisher pinned before it is used.
class Sha256 {
public:
    Sha256();

    void update(std::string_view bytes);
    // The digest of everything fed so far, as 64 lower-case hexadecimal digits; the hash is spent after it.
    std::string finishHex();

    // The digest of a whole file, read in pieces; throws FileError when it cannot be read.
    static std::string ofFile(const std::filesystem::path& file);

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

} // namespace platform
