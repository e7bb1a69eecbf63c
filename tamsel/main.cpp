// `tamsel`: the user's meetings and dictations in a terminal, read-only, or served to AI
// assistants over MCP.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Platform/Foundation/LargeHeapPages.h"
#include "tamsel/CommandLine.h"
#include "tamsel/Startup.h"

namespace {

// A range of a meeting reads the minutes around it, not the meeting: its few records fault in few pages,
// and zeroing large ones for them costs more than it saves.
bool readsARange(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "meeting" &&
           std::ranges::any_of(arguments,
                               [](const std::string& word) { return word == "--from" || word == "--to"; });
}

} // namespace

int main(int argc, char** argv) {
    using namespace tamsel::cli;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Reading a long meeting builds hundreds of thousands of small records, and their first touches of
    // fresh pages were a third of the run. The MCP server lives on, and a reserve kept in large pages
    // would stay resident after its first long read, so it keeps the allocator's own settings.
    if ((arguments.empty() || arguments.front() != "mcp") && !readsARange(arguments)) {
        platform::reserveHeapInLargePages();
    }
    const Startup startup = Startup::make(argc > 0 ? argv[0] : nullptr);
    try {
        return runCommand(startup, std::move(arguments), std::cout);
    } catch (const CommandFailure& failure) {
        std::cerr << failure.message << '\n';
        return failure.status;
    }
}
