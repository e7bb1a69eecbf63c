/*
 * Reads input line by line without letting an overlong line fill memory, and measures how deeply
 * JSON text is nested with a flat scan that needs neither a parser nor recursion.
 */
#include "tamsel/MCPInput.h"

namespace tamsel::cli {

// A last line without a newline is still returned; the call after it reports the end.
std::optional<MCPInput::Line> MCPInput::next() {
    std::streambuf* buffer = stream_.rdbuf();
    if (!buffer) {
        return std::nullopt;
    }
    Line line;
    bool readAnything = false;
    for (;;) {
        int character = buffer->sbumpc();
        if (character == std::char_traits<char>::eof()) {
            if (!readAnything) {
                return std::nullopt;
            }
            break;
        }
        readAnything = true;
        if (character == '\n') {
            break;
        }
        // The rest of an overlong line is read and dropped, so the next call starts at a fresh
        // line.
        if (line.tooLong) {
            continue;
        }
        // One byte of slack for the carriage return that may end the line.
        if (line.text.size() > maximumLineBytes) {
            line.tooLong = true;
            line.text.clear();
            line.text.shrink_to_fit();
            continue;
        }
        line.text.push_back(static_cast<char>(character));
    }
    if (!line.text.empty() && line.text.back() == '\r') {
        line.text.pop_back();
    }
    // Catches the one extra byte the loop lets through when it was not a carriage return.
    if (line.text.size() > maximumLineBytes) {
        line.tooLong = true;
        line.text.clear();
    }
    return line;
}

// With a limit of 2, "[[]]" passes and "[[[" is reported at its third bracket. Brackets inside
// strings don't count, and the kinds of brackets are not matched.
bool MCPInput::nestedDeeperThan(std::string_view json, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char character : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
            continue;
        }
        switch (character) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            // A stray closer is ignored, since the unsigned depth would wrap below zero.
            if (depth > 0) {
                --depth;
            }
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace tamsel::cli
