#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// A pins file that cannot be read or is not a list of pins; the text names the file and what is wrong.
class ModelPinsError : public platform::Error {
public:
    using platform::Error::Error;
};

// The sizes and digests the Linux model set's files are checked against: the set's own, unless the JSON
// file that `variable` names pins a file otherwise, for a mirror that serves another revision of an
// export or for tests that serve a conversion of their own. That file is a list of
// {"repository": "<owner>/<name>", "file": "<path in the repository>", "bytes": N, "sha256": "<64 hex>"};
// a pin it holds replaces the built-in size and digest of that one file (the last pin of a file holds), and
// nothing else changes what a download is checked against.
struct ModelPins {
    ModelPins() = delete;

    static constexpr const char* variable = "TAMSEL_MODEL_PINS";

    // `remotePath` of `repository` with the size and digest it is checked against: the override file's
    // pin where it has one, else `bytes` and `sha256`. Reads the file on every call; throws
    // ModelPinsError for a file that is set but unreadable or malformed.
    static RemoteFile pinned(std::string_view repository, std::string_view remotePath, std::int64_t bytes,
                             std::string_view sha256);

    // Whether `text` is a SHA-256 as pins write one: 64 lower-case hexadecimal digits.
    static bool isDigest(std::string_view text);
};

} // namespace sonqua
