/*
 * Brings an answer's citation markers into one form in two passes. `withPlainBrackets` first drops
 * format characters and makes the other brackets square, so that the bracket pattern and the key
 * check see plain text. Each bracket group is then split into keys and rewritten only if all of
 * them are passage keys.
 */
#include "Core/Cloud/AskCitationMarkup.h"

#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/UnicodeProperties.h"

namespace tamsel {

namespace {

// Matches innermost groups only, as the content may hold no bracket: in "[[P1]]" it finds "[P1]".
const platform::RegularExpression& askBracketGroup() {
    static const platform::RegularExpression pattern(R"(\[[^\[\]]*\])");
    return pattern;
}

// The scalars a group's keys are separated by: comma, space, tab and the line breaks.
bool separatesAskKeys(char32_t scalar) {
    switch (scalar) {
    case U',':
    case U' ':
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        return false;
    }
}

std::vector<std::string> askKeysOf(std::string_view content) {
    std::vector<std::string> keys;
    std::string current;
    for (char32_t scalar : platform::codePoints(content)) {
        if (separatesAskKeys(scalar)) {
            // Runs of separators, like the comma and space in "P1, P2", must not yield empty keys.
            if (!current.empty()) {
                keys.push_back(std::move(current));
                current.clear();
            }
        } else {
            platform::appendUtf8(current, scalar);
        }
    }
    if (!current.empty()) {
        keys.push_back(std::move(current));
    }
    return keys;
}

// "P" followed only by number characters (characters whose first scalar has a numeric type), as
// many as there are, none included.
bool isPassageKey(std::string_view key) {
    // Compares the whole first character, so a "P" carrying a combining mark is refused. Past this
    // check, "P" is one byte and the rest starts at offset 1.
    if (platform::firstGrapheme(key) != "P") {
        return false;
    }
    bool numbers = true;
    platform::visitGraphemes(key.substr(1), [&](std::size_t begin, std::size_t) {
        // `begin` counts from after the "P", hence the added 1. Returning false ends the walk at
        // the first character that is not a number.
        numbers = platform::hasNumericType(platform::decodeUtf8(key.substr(1 + begin)).value);
        return numbers;
    });
    return numbers;
}

// Format characters out, the other brackets made square.
std::string withPlainBrackets(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t scalar : platform::codePoints(text)) {
        if (platform::generalCategory(scalar) == platform::GeneralCategory::format) {
            continue;
        }
        switch (scalar) {
        case U'\u3010':
        case U'\uFF3B':
            result += '[';
            break;
        case U'\u3011':
        case U'\uFF3D':
            result += ']';
            break;
        default:
            platform::appendUtf8(result, scalar);
        }
    }
    return result;
}

} // namespace

std::string Ask::normalizeCitationMarkup(std::string_view text) {
    const std::string plain = withPlainBrackets(text);
    return askBracketGroup().replacingMatches(plain, [](const platform::RegexMatch& group) {
        // Both brackets are one byte each by now, so one byte is cut from either end.
        const std::vector<std::string> keys = askKeysOf(group.matched.substr(1, group.matched.size() - 2));
        // A group without keys, such as "[]" or "[ , ]", stays as it was.
        bool allPassages = !keys.empty();
        for (const std::string& key : keys) {
            allPassages = allPassages && isPassageKey(key);
        }
        // One foreign key keeps the whole group: "[P1, see notes]" gives the keys "P1", "see" and
        // "notes" and is returned unchanged.
        if (!allPassages) {
            return std::string(group.matched);
        }
        std::string markers;
        for (const std::string& key : keys) {
            markers += "[" + key + "]";
        }
        return markers;
    });
}

} // namespace tamsel
