#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {

struct ProcessResult {
    std::string output;
    std::string error;
    // The exit status; -1 when the process did not exit normally.
    int status = -1;
};

// A program of this build, from its path relative to the folder of the running test program.
std::filesystem::path builtProgram(const std::filesystem::path& relativePath);

// The current environment (NAME=value) with `changes` made: an absent value unsets the variable.
std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& changes);
// NAME=value lines as changes to the environment; of a variable given twice, the first counts.
std::map<std::string, std::optional<std::string>>
environmentChanges(const std::vector<std::string>& variables);

// Runs `executable` with `arguments` and the current environment changed by
// `environment` (an absent value unsets the variable), feeding it `input`, and
// collects everything it writes.
ProcessResult runProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::string& input = {});

// The lines a program wrote that hold something, as a list of types or targets reads.
std::vector<std::string> nonEmptyLines(const std::string& output);

} // namespace tamsel::testing
