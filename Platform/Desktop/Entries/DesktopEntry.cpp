#include "Platform/Desktop/Entries/DesktopEntry.h"

#include "Platform/Text/Trimming.h"

namespace platform {
namespace {

// The escapes a desktop entry's string values may carry: \s \n \t \r \\.
std::string unescapedDesktopValue(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (size_t index = 0; index < value.size(); ++index) {
        char c = value[index];
        if (c != '\\' || index + 1 == value.size()) {
            result += c;
            continue;
        }
        char next = value[++index];
        switch (next) {
        case 's':
            result += ' ';
            break;
        case 'n':
            result += '\n';
            break;
        case 't':
            result += '\t';
            break;
        case 'r':
            result += '\r';
            break;
        default:
            result += next;
            break;
        }
    }
    return result;
}

// A value shown on one line (a name): the line breaks and tabs its escapes may carry become single
// spaces, and none is left at either end.
std::string singleLineDesktopValue(std::string_view value) {
    std::string result;
    for (char c : unescapedDesktopValue(value)) {
        bool isBreak = c == '\n' || c == '\r' || c == '\t';
        if (!isBreak) {
            result += c;
        } else if (!result.empty() && result.back() != ' ') {
            result += ' ';
        }
    }
    return std::string(trimmingSpacesAndTabs(result));
}

// Calls `visit(group, key, value)` for each key=value line of a key file, trimmed at both sides.
template <typename Visit> void forEachKeyFileLine(std::string_view text, Visit visit) {
    std::string_view group;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trimmingSpacesAndTabs(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        visit(group, trimmingSpacesAndTabs(line.substr(0, equals)),
              trimmingSpacesAndTabs(line.substr(equals + 1)));
    }
}

} // namespace

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    DesktopEntry entry;
    bool hasGroup = false;
    bool hasName = false;
    bool isApplication = false;
    bool hidden = false;
    forEachKeyFileLine(text, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "Desktop Entry") {
            return;
        }
        hasGroup = true;
        if (key == "Name") {
            entry.name = singleLineDesktopValue(value);
            hasName = true;
        } else if (key == "Icon") {
            entry.icon = unescapedDesktopValue(value);
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = unescapedDesktopValue(value);
        } else if (key == "Type") {
            isApplication = value == "Application";
        } else if (key == "Hidden") {
            hidden = value == "true";
        }
    });
    if (!hasGroup || !hasName || !isApplication || hidden) {
        return std::nullopt;
    }
    return entry;
}

std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key) {
    std::optional<std::string> found;
    forEachKeyFileLine(text,
                       [&](std::string_view lineGroup, std::string_view lineKey, std::string_view value) {
                           if (!found && lineGroup == group && lineKey == key) {
                               found = unescapedDesktopValue(value);
                           }
                       });
    return found;
}

} // namespace platform
