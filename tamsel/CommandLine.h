#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tamsel/CommandFailure.h"
#include "tamsel/Library.h"
#include "tamsel/Startup.h"

namespace tamsel::cli {

// The usage text, without a final newline.
extern const std::string help;

// Runs the command named by the first of `arguments` (the words after the program
// name), writing its output to `output`; the exit status. Throws CommandFailure, also
// when `output` fails to take the whole output.
int runCommand(const Startup& startup, std::vector<std::string> arguments, std::ostream& output);

// The value of the first `name` among `words`, taking both words out; absent when the
// option is not there.
std::optional<std::string> flag(std::string_view name, std::vector<std::string>& words);
// Refuses any word left over.
void rejectExtra(const std::vector<std::string>& words);
// Refuses any word left over that looks like an option.
void rejectOptions(const std::vector<std::string>& words);
// The value unchanged when it is a "YYYY-MM-DD" day.
std::optional<std::string> day(const std::optional<std::string>& value, std::string_view name);
// The value as a signed 64-bit integer; 20 when absent.
std::int64_t whole(const std::optional<std::string>& value, std::string_view name);
// A failed library call, as a failure with its message and status.
[[noreturn]] void report(const std::exception& error);
Library openLibrary(const std::filesystem::path& dataDirectory);

} // namespace tamsel::cli
