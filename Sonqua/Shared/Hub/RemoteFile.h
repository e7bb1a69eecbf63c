#pragma once

#include <cstdint>
#include <string>

namespace sonqua {

// One file of a repository listing.
struct RemoteFile {
    // Relative to the repository root, "/"-separated, as the hub lists it.
    std::string path;
    // Bytes as the hub reports them; -1 when the listing gave no integer size.
    std::int64_t size = -1;
    // The SHA-256 of its bytes, 64 lower-case hexadecimal digits; empty when not known.
    std::string sha256;

    friend bool operator==(const RemoteFile&, const RemoteFile&) = default;
};

} // namespace sonqua
