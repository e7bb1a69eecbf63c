#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace tamsel::testing {

// The first line a starting server writes on the descriptor `reader` (the read end of a pipe whose
// write end it got), without its newline; nullopt when the server exits, closes the pipe or says
// nothing within `patience`.
std::optional<std::string> readServerAnnouncement(int reader, pid_t server,
                                                  std::chrono::milliseconds patience);

} // namespace tamsel::testing
