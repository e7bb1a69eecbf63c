/*
 * Runs nm on a program and gathers the last word of each line it prints into a set. A failing nm
 * fails the test, but the names it printed are still returned.
 */
#include "tests/Support/DynamicSymbols.h"

#include <sstream>

#include <gtest/gtest.h>

#include "tests/Support/ChildProcess.h"

namespace tamsel::testing {

std::set<std::string> definedDynamicSymbols(const std::filesystem::path& program) {
    const ProcessResult result = runProcess("/usr/bin/nm", {"-D", "--defined-only", program.string()}, {});
    EXPECT_EQ(result.status, 0) << result.error;
    std::set<std::string> names;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        // "<address> <type> <name>"
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos) {
            // A line ending in " T main" adds "main".
            names.insert(line.substr(space + 1));
        }
    }
    return names;
}

} // namespace tamsel::testing
