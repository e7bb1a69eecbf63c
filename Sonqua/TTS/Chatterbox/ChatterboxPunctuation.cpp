/*
 * Tidies text in a fixed order of capitalising, collapsing white space, applying the caller's
 * replacements and trimming, and tests how a text ends by whole characters.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxPunctuation.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Replacing.h"

namespace sonqua::ChatterboxPunctuation {

namespace {

std::string collapsingWhitespace(std::string_view text) {
    std::string collapsed;
    std::string word;
    // Ends the current word. The space is written only ahead of a further word, so none appears at
    // either end, and a run of white space finds `word` empty and adds nothing.
    const auto flush = [&] {
        if (word.empty()) {
            return;
        }
        if (!collapsed.empty()) {
            collapsed += ' ';
        }
        collapsed += word;
        word.clear();
    };
    for (const char32_t codePoint : platform::codePoints(text)) {
        if (platform::isWhitespace(codePoint)) {
            flush();
        } else {
            platform::appendUtf8(word, codePoint);
        }
    }
    flush();
    return collapsed;
}

} // namespace

std::string normalize(std::string_view text,
                      const std::vector<std::pair<std::string_view, std::string_view>>& replacements) {
    std::string result(text);
    if (!text.empty() && platform::isLowercase(platform::decodeUtf8(text).value)) {
        result = platform::uppercasedFirstCharacter(text);
    }
    result = collapsingWhitespace(result);
    // Each replacement works on the result of those before it. Spaces they bring in are not
    // collapsed again; just the trailing ones are removed below.
    for (const auto& [from, to] : replacements) {
        result = platform::replacingAll(result, from, to);
    }
    while (!result.empty() && result.back() == ' ') {
        result.pop_back();
    }
    return result;
}

bool endsWithAnyOf(std::string_view text, const std::vector<std::string_view>& endings) {
    const std::vector<std::string> characters = platform::graphemes(text);
    // Empty text has no last character, so it matches no ending.
    return !characters.empty() &&
           std::find(endings.begin(), endings.end(), characters.back()) != endings.end();
}

} // namespace sonqua::ChatterboxPunctuation
