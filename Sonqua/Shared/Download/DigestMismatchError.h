#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// A downloaded file whole at its pinned or announced size whose SHA-256 digest is not the one pinned or
// announced for it. The underlying error of a failed download: a second transfer of the same bytes would
// fail the same way, so it is not retried, and nothing of the file is kept.
class DigestMismatchError : public platform::Error {
public:
    static DigestMismatchError of(const std::string& expected, const std::string& got);

private:
    explicit DigestMismatchError(const std::string& description) : platform::Error(description) {}
};

} // namespace sonqua
