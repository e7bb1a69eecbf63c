/*
 * Words the mismatch error; the format takes the digest found first, the reverse of the parameter
 * order.
 */
#include "Sonqua/Shared/Download/DigestMismatchError.h"

#include <fmt/format.h>

namespace sonqua {

DigestMismatchError DigestMismatchError::of(const std::string& expected, const std::string& got) {
    return DigestMismatchError(
        fmt::format("the file's SHA-256 is {} where {} is expected; it was not kept", got, expected));
}

} // namespace sonqua
