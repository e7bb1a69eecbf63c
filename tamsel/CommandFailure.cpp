/*
 * Throws a command's message and exit status as one CommandFailure.
 */
#include "tamsel/CommandFailure.h"

namespace tamsel::cli {

void fail(const std::string& message, int status) {
    throw CommandFailure{message, status};
}

} // namespace tamsel::cli
