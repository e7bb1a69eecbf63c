#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Foundation/Error.h"
#include "tamsel/Library.h"

namespace tamsel::cli {

// A tool call's arguments do not fit the tool; answered as JSON-RPC error -32602
// with the description as its message.
class InvalidParams : public platform::Error {
public:
    using platform::Error::Error;
};

// The four read-only tools the MCP server offers, and how a call's arguments reach
// the library.
struct MCPTools {
    MCPTools() = delete;

    // A checked call, ready to run against the library; yields the tool's text.
    using Job = std::function<std::string(const Library&)>;

    // The tool table `tools/list` sends: search_meetings, list_meetings, get_meeting,
    // list_dictations.
    static const nlohmann::json& tools();

    // The job for tool `name`, every argument read and checked first, so that a bad
    // argument is refused before the store is touched. Unknown members are ignored.
    // Throws InvalidParams.
    static Job tool(const std::string& name, const nlohmann::json& arguments);

    // Pages of get_meeting, in characters.
    static constexpr std::int64_t meetingPageLimit = 80000;
};

} // namespace tamsel::cli
