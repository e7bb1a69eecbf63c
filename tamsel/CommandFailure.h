#pragma once

#include <string>

namespace tamsel::cli {

// How a run of `tamsel` ended.
namespace ExitStatus {
inline constexpr int success = 0;
// A wrong command line, or a request the library refused.
inline constexpr int usage = 1;
inline constexpr int notFound = 2;
// The store cannot be opened or read.
inline constexpr int unreadable = 3;
// The command ran but its output could not be written whole (a full disk, say); a status
// of its own, so that a script never takes a lost answer for a wrong command line.
inline constexpr int outputFailed = 4;
} // namespace ExitStatus

// Ends a command: the message goes to standard error as one line, and the process
// exits with the status.
struct CommandFailure {
    std::string message;
    int status = ExitStatus::usage;
};

// Throws the CommandFailure.
[[noreturn]] void fail(const std::string& message, int status);

} // namespace tamsel::cli
