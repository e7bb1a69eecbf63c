/*
 * Walks the notes once, line by line, and copies the lines worth keeping into a new string.
 */
#include "TamselVoice/State/Meetings/NotesMarkdown.h"

#include <algorithm>
#include <cctype>

#include "Platform/Text/Trimming.h"

namespace tamsel::app {
namespace {

bool isBareListMarker(std::string_view line) {
    const std::string_view trimmed = platform::trimmingWhitespace(line);
    if (trimmed == "-" || trimmed == "*" || trimmed == "\u2022") {
        return true;
    }
    // The length check keeps a lone "." from passing as a number, since all_of is true for an
    // empty range.
    if (trimmed.size() < 2 || trimmed.back() != '.') {
        return false;
    }
    const std::string_view digits = trimmed.substr(0, trimmed.size() - 1);
    return std::all_of(digits.begin(), digits.end(),
                       [](char character) { return std::isdigit(static_cast<unsigned char>(character)); });
}

} // namespace

std::string NotesMarkdown::forEnhancement(std::string_view notes) {
    std::string outline;
    bool first = true;
    std::size_t start = 0;
    // The bound includes the size so that a last empty line counts: "a\n" yields "a" and "", and
    // comes back as "a\n".
    while (start <= notes.size()) {
        const std::size_t end = std::min(notes.find('\n', start), notes.size());
        const std::string_view line = notes.substr(start, end - start);
        if (!isBareListMarker(line)) {
            // A flag and not a test for empty output, because a kept first line may itself be
            // empty.
            if (!first) {
                outline += '\n';
            }
            outline += line;
            first = false;
        }
        start = end + 1;
    }
    return outline;
}

} // namespace tamsel::app
