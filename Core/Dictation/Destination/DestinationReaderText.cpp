/*
 * Decides from the line around the cursor whether a final period fits, and joins window text
 * within a size limit. Both work on whole graphemes, so no character is split, but measure in
 * UTF-16 units. They keep no state and ask no service.
 */
#include "Core/Dictation/Destination/DestinationReaderText.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Utf16.h"

namespace tamsel::DestinationReader {
namespace {

bool startsWithLineBreak(std::string_view character) {
    if (character.empty()) {
        return false;
    }
    // The first scalar is enough: a CR LF pair is one grapheme that starts with CR.
    const char32_t scalar = platform::decodeUtf8(character).value;
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

bool holdsPunctuation(const std::vector<std::string>& characters) {
    return std::ranges::any_of(characters, [](const std::string& character) {
        return platform::isPunctuation(platform::decodeUtf8(character).value);
    });
}

} // namespace

bool retainPeriod(const std::optional<std::string>& before, const std::optional<std::string>& after,
                  std::int64_t caretOffset, bool afterReachesEnd) {
    if (!before || !after) {
        return true;
    }
    const std::vector<std::string> beforeCharacters = platform::graphemes(*before);
    const auto lastBreak =
        std::ranges::find_if(beforeCharacters.rbegin(), beforeCharacters.rend(),
                             [](const std::string& character) { return startsWithLineBreak(character); });
    // Without a line break, the line's start is known only if `before` reaches back to the start
    // of the field. With the cursor at 500 and 200 units read, 200 != 500, so the line is
    // incomplete and the period stays.
    if (lastBreak == beforeCharacters.rend() &&
        static_cast<std::int64_t>(platform::utf16Length(*before)) != caretOffset) {
        return true;
    }
    const std::vector<std::string> afterCharacters = platform::graphemes(*after);
    const auto firstBreak = std::ranges::find_if(afterCharacters, startsWithLineBreak);
    if (!afterReachesEnd && firstBreak == afterCharacters.end()) {
        return true;
    }
    // base() of the reverse iterator points just after the break, or at the beginning when there
    // is none, so the break itself is left out.
    std::vector<std::string> line(lastBreak.base(), beforeCharacters.end());
    line.insert(line.end(), afterCharacters.begin(), firstBreak);
    return holdsPunctuation(line);
}

std::optional<std::string> joinNearest(const std::vector<std::string>& pieces, std::size_t limit) {
    std::vector<std::string> taken;
    std::size_t used = 0;
    for (const std::string& piece : pieces) {
        const std::size_t separator = taken.empty() ? 0 : 1;
        if (used + separator >= limit || piece.empty()) {
            break;
        }
        // With limit 10 and pieces "world", "hello there": "world" uses 5, the newline 1, which
        // leaves 4, so "here" is taken and the result is "here\nworld", 10 units.
        const std::size_t budget = limit - used - separator;
        const std::vector<std::string> characters = platform::graphemes(piece);
        std::size_t tailUnits = 0;
        std::size_t tailStart = characters.size();
        while (tailStart > 0) {
            const std::size_t units = platform::utf16Length(characters[tailStart - 1]);
            if (tailUnits + units > budget) {
                break;
            }
            tailUnits += units;
            --tailStart;
        }
        // Not even the last character fits, for instance one of two units with a budget of 1.
        if (tailStart == characters.size()) {
            break;
        }
        std::string tail;
        for (std::size_t index = tailStart; index < characters.size(); ++index) {
            tail += characters[index];
        }
        taken.push_back(std::move(tail));
        used += tailUnits + separator;
        // The piece was cut; a farther one would leave a gap in the text.
        if (tailStart > 0) {
            break;
        }
    }
    if (taken.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (auto piece = taken.rbegin(); piece != taken.rend(); ++piece) {
        if (!joined.empty()) {
            joined += '\n';
        }
        joined += *piece;
    }
    return joined;
}

} // namespace tamsel::DestinationReader
