#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::cli {

// The MCP server's input: one message per line, read with fixed bounds so that no
// client can make the server hold an endless line or parse an endlessly nested one.
class MCPInput {
public:
    static constexpr std::size_t maximumLineBytes = 8 * 1024 * 1024;
    static constexpr std::size_t maximumNesting = 64;

    struct Line {
        // Without its line end; empty for an overlong line.
        std::string text;
        // Longer than maximumLineBytes; the rest of it was read and dropped.
        bool tooLong = false;
    };

    explicit MCPInput(std::istream& stream) : stream_(stream) {}

    // The next line (a line feed ends it, a carriage return before it is dropped; a
    // last line needs none); absent at the end of input.
    std::optional<Line> next();

    // Whether arrays and objects in `json` nest deeper than `limit`, brackets inside
    // strings not counted. Well-formedness is the parser's business.
    static bool nestedDeeperThan(std::string_view json, std::size_t limit);

private:
    std::istream& stream_;
};

} // namespace tamsel::cli
