/*
 * Builds the error for a rejected HTTP status, keeping the number beside its text.
 */
#include "Sonqua/Shared/Download/HTTPStatusError.h"

#include <fmt/format.h>

namespace sonqua {

HTTPStatusError::HTTPStatusError(int statusCode)
    : platform::Error(fmt::format("The server answered with HTTP status {}.", statusCode)),
      statusCode_(statusCode) {}

} // namespace sonqua
