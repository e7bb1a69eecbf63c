#pragma once

#include <string_view>

namespace textnorm {

// Ends the process after an internal failure (a broken embedded grammar, exhausted memory):
// the C interface has no way to report one, and callers could not recover from it.
[[noreturn]] void fatal(std::string_view message);

} // namespace textnorm
