#include "TamselVoice/State/Notes/NotesMarkdown.h"

#include <functional>
#include <initializer_list>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"

namespace tamsel::app {
namespace {

// Calls `visit` with each line of `text`, split at every line feed, empty lines included.
void forEachNotesLine(std::string_view text, const std::function<void(std::string_view)>& visit) {
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) {
            visit(text.substr(begin));
            return;
        }
        visit(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

void appendNotesLine(std::string& result, bool& first, std::string_view line) {
    if (!first) {
        result += '\n';
    }
    first = false;
    result += line;
}

// The length of the marker and its one space at the start of `line` when the first character is one of
// `markers` and the second a space; 0 otherwise.
std::size_t notesMarkerLength(std::string_view line, std::initializer_list<std::string_view> markers) {
    const std::string_view marker = platform::firstGrapheme(line);
    bool matches = false;
    for (std::string_view candidate : markers) {
        matches = matches || marker == candidate;
    }
    if (!matches || platform::firstGrapheme(line.substr(marker.size())) != " ") {
        return 0;
    }
    return marker.size() + 1;
}

std::string replacingNotesMarkers(std::string_view text, std::initializer_list<std::string_view> markers,
                                  std::string_view replacement) {
    std::string result;
    result.reserve(text.size());
    bool first = true;
    forEachNotesLine(text, [&](std::string_view line) {
        if (const std::size_t length = notesMarkerLength(line, markers)) {
            appendNotesLine(result, first, std::string(replacement) + std::string(line.substr(length)));
        } else {
            appendNotesLine(result, first, line);
        }
    });
    return result;
}

std::string_view lastNotesGrapheme(std::string_view text) {
    std::size_t lastBegin = 0;
    platform::visitGraphemes(text, [&lastBegin](std::size_t begin, std::size_t) {
        lastBegin = begin;
        return true;
    });
    return text.substr(lastBegin);
}

bool notesLineCarriesNoContent(std::string_view line) {
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(line);
    if (trimmed.empty() || trimmed == "-" || trimmed == "*" || trimmed == "\u2022") {
        return true;
    }
    // An empty numbered item: an integer and a final "." of its own (not one carrying a combining mark).
    if (lastNotesGrapheme(trimmed) != ".") {
        return false;
    }
    const std::string_view number = trimmed.substr(0, trimmed.size() - 1);
    return !number.empty() && platform::decimalInteger(number).has_value();
}

} // namespace

std::string NotesMarkdown::toDisplay(std::string_view markdown) {
    return replacingNotesMarkers(markdown, {"-", "*"}, "\u2022 ");
}

std::string NotesMarkdown::toMarkdown(std::string_view display) {
    return replacingNotesMarkers(display, {"\u2022"}, "- ");
}

std::string NotesMarkdown::forEnhancement(std::string_view markdown) {
    std::string result;
    bool first = true;
    forEachNotesLine(markdown, [&](std::string_view line) {
        if (!notesLineCarriesNoContent(line)) {
            appendNotesLine(result, first, line);
        }
    });
    return result;
}

} // namespace tamsel::app
