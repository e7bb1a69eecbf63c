/*
 * Reduces a pinyin syllable to plain letters and a tone number, with ü spelled v. There are two
 * independent entries: normalize takes tone marks, replaces the letters found in a table and
 * copies the rest unchanged, while parseDigitForm takes a closing digit and refuses text that is
 * not entirely in that form. Both go through the text by grapheme, so a letter with a combining
 * mark is seen as one character.
 */
#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

#include <unordered_map>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

struct PlainLetter {
    char letter;
    int tone; // 0: no tone (ü)
};

// Keys are single precomposed code points: a character made of a letter and a combining mark is never
// one of them.
const std::unordered_map<char32_t, PlainLetter>& toneMarkedLetters() {
    // Lowercase only, so a capital with a mark is not found and normalize copies it.
    static const std::unordered_map<char32_t, PlainLetter> table{
        {U'\u0101', {'a', 1}}, {U'\u00E1', {'a', 2}}, {U'\u01CE', {'a', 3}}, {U'\u00E0', {'a', 4}},
        {U'\u0113', {'e', 1}}, {U'\u00E9', {'e', 2}}, {U'\u011B', {'e', 3}}, {U'\u00E8', {'e', 4}},
        {U'\u012B', {'i', 1}}, {U'\u00ED', {'i', 2}}, {U'\u01D0', {'i', 3}}, {U'\u00EC', {'i', 4}},
        {U'\u014D', {'o', 1}}, {U'\u00F3', {'o', 2}}, {U'\u01D2', {'o', 3}}, {U'\u00F2', {'o', 4}},
        {U'\u016B', {'u', 1}}, {U'\u00FA', {'u', 2}}, {U'\u01D4', {'u', 3}}, {U'\u00F9', {'u', 4}},
        {U'\u01D6', {'v', 1}}, {U'\u01D8', {'v', 2}}, {U'\u01DA', {'v', 3}}, {U'\u01DC', {'v', 4}},
        {U'\u00FC', {'v', 0}}, {U'\u0144', {'n', 2}}, {U'\u0148', {'n', 3}}, {U'\u01F9', {'n', 4}},
        {U'\u1E3F', {'m', 2}},
    };
    return table;
}

// The code point of a character that is exactly one code point.
std::optional<char32_t> singleCodePoint(std::string_view character) {
    const platform::DecodedCodePoint decoded = platform::decodeUtf8(character);
    // For a letter plus a combining mark the first code point is shorter than the character, so it
    // is refused.
    if (!decoded.wellFormed || decoded.length != character.size()) {
        return std::nullopt;
    }
    return decoded.value;
}

} // namespace

MandarinPinyinNormalizer::Syllable MandarinPinyinNormalizer::normalize(std::string_view text) {
    Syllable syllable;
    syllable.base.reserve(text.size());
    const auto& table = toneMarkedLetters();
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        const std::optional<char32_t> codePoint = singleCodePoint(character);
        const auto entry = codePoint ? table.find(*codePoint) : table.end();
        if (entry == table.end()) {
            syllable.base.append(character);
            return true;
        }
        syllable.base.push_back(entry->second.letter);
        // hǎo gives "hao" and 3. A bare ü leaves the tone alone: in lüè the ü becomes v and è sets
        // 4. With several marks the last one counts.
        if (entry->second.tone != 0) {
            syllable.tone = entry->second.tone;
        }
        return true;
    });
    return syllable;
}

std::optional<MandarinPinyinNormalizer::Syllable>
MandarinPinyinNormalizer::parseDigitForm(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::vector<std::string> characters = platform::graphemes(text);
    const std::string& last = characters.back();
    // The digit must be a single byte, so cutting one byte off the text below removes exactly this
    // character.
    if (last.size() != 1 || last[0] < '1' || last[0] > '5') {
        return std::nullopt;
    }
    const std::string rest = platform::lowercased(text.substr(0, text.size() - 1));
    if (rest.empty()) {
        return std::nullopt;
    }
    Syllable syllable{.base = {}, .tone = last[0] - '0', .erhua = false};
    for (const std::string& character : platform::graphemes(rest)) {
        // Compared by bytes, so u with a combining diaeresis is refused, as are tone marks and a
        // second digit. LÜ4 is lowercased first and gives "lv" and 4.
        if (character == "\u00FC") {
            syllable.base.push_back('v');
        } else if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z') {
            syllable.base.push_back(character[0]);
        } else {
            return std::nullopt;
        }
    }
    return syllable;
}

} // namespace sonqua
