/*
 * Prints the message to standard error and aborts, so no caller continues after it.
 */
#include "textnorm/src/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace textnorm {

void fatal(std::string_view message) {
    // The precision bounds the read, since a string_view need not end in NUL.
    std::fprintf(stderr, "textnorm: internal failure: %.*s\n", static_cast<int>(message.size()),
                 message.data());
    std::abort();
}

} // namespace textnorm
