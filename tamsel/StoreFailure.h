#pragma once

#include <exception>
#include <string>

namespace tamsel::cli {

// The words for a failure to read the user's data, shared by the commands and the MCP
// tools so that both tell the same thing.
struct StoreFailure {
    StoreFailure() = delete;

    // "Reading your Tamsel Voice data failed: " and the error's description.
    static std::string readingFailed(const std::exception& error);
    // What a failed tool call says: a library or read-only error's own message, else
    // readingFailed.
    static std::string toolText(const std::exception& error);
};

} // namespace tamsel::cli
