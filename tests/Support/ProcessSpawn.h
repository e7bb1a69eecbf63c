#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tamsel::testing {

struct SpawnOptions {
    // Added to the process environment (NAME=value), in place of the test's own value of each; of a name
    // given twice, the first.
    std::vector<std::string> environment;
    // Where the process's standard error goes; empty: where the test's goes. Standard output is discarded.
    std::filesystem::path errorLog;
    // Descriptors of the test handed to the process under another number (from, to).
    std::vector<std::pair<int, int>> descriptors;
};

// Starts `arguments` (the program found on PATH); -1 when it cannot start.
pid_t spawnProcess(const std::vector<std::string>& arguments, const SpawnOptions& options = {});

// Runs `arguments` to its end; true when it exits with status 0.
bool runToSuccess(const std::vector<std::string>& arguments, const SpawnOptions& options = {});

// Whether `program` is found on PATH, for tests that skip without it.
bool programInstalled(const std::string& program);
// Whether the system's Python runs `statement` (an import, say), for tests of windows written in Python.
bool pythonRuns(const std::string& statement);

// Whether a spawned process has not ended yet; it is not reaped, so stopProcess still ends it.
bool processRunning(pid_t process);

// Ends a spawned process: SIGTERM, then SIGKILL when it is still there after `patience`.
void stopProcess(pid_t process, std::chrono::milliseconds patience = std::chrono::seconds(5));

} // namespace tamsel::testing
