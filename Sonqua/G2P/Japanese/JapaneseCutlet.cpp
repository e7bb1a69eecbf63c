/*
 * Turns Japanese text into phonemes in stages: normalize rewrites digits and special characters,
 * the tokenizer segments, romajiTokens joins listed words and decides the spacing, and the final
 * steps tidy spaces, brackets and glottal stops. Inside a word, singleMapping looks at each kana
 * with its two neighbours, so a sound written with two kana is produced at exactly one of them.
 * The order of the stages matters, since later ones compare against characters that earlier ones
 * produce. No state is kept between calls; the tokenizer and the word list are passed in by the
 * caller.
 */
#include "Sonqua/G2P/Japanese/JapaneseCutlet.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/G2P/Japanese/JapaneseKanaTable.h"
#include "Sonqua/G2P/Japanese/JapaneseNumberReader.h"
#include "Sonqua/G2P/Japanese/JapaneseTokenizer.h"
#include "Sonqua/G2P/Japanese/JapaneseWordSet.h"

namespace sonqua {

namespace {

// The categories of "char.bin" the romanisation relies on.
constexpr std::int64_t symbolCategory = 3;
constexpr std::int64_t kanaCategory = 6;
constexpr std::int64_t katakanaCategory = 7;

constexpr std::string_view glottalStop = "\u0294";

bool isOneOf(std::string_view character, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), character) != choices.end();
}

// っ is not in this list, because singleMapping gives it rules of its own.
bool isSmallKana(std::string_view character) {
    return isOneOf(character, {"ゃ", "ゅ", "ょ", "ぁ", "ぃ", "ぅ", "ぇ", "ぉ"});
}

// A kana missing from the table reads as empty text, so callers can append the result without a
// check.
std::string phonemesOf(std::string_view key) {
    return std::string(JapaneseKanaTable::phonemes(key).value_or(""));
}

// The full-size katakana of a small one of the Katakana Phonetic Extensions block (U+31F0-U+31FF).
std::optional<std::string_view> fullSizeKatakana(std::string_view character) {
    // Indexed by the distance from U+31F0, so the order is that of the Unicode block: U+31F7 is
    // offset 7 and gives フ.
    static constexpr std::array<std::string_view, 16> fullSize = {
        "ク", "シ", "ス", "ト", "ヌ", "ハ", "ヒ", "フ", "ヘ", "ホ", "ム", "ラ", "リ", "ル", "レ", "ロ",
    };
    const std::vector<char32_t> scalars = platform::codePoints(character);
    if (scalars.size() != 1 || scalars[0] < U'\u31F0' || scalars[0] > U'\u31FF') {
        return std::nullopt;
    }
    return fullSize[scalars[0] - U'\u31F0'];
}

// True for empty text as well, so romajiWord returns an empty surface unchanged.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The phonemes of the moraic nasal, by the sound of the kana after it.
std::string nasalBefore(std::optional<std::string_view> next) {
    // Looks at the next kana on its own. At the end of a word, or before something without
    // phonemes, the nasal stays uvular.
    const std::string following = next ? phonemesOf(*next) : std::string();
    if (following.empty()) {
        return "\u0274";
    }
    // One byte is enough for the ASCII consonants; the other symbols take two bytes in UTF-8 and
    // are therefore compared with starts_with.
    const char first = following[0];
    if (first == 'm' || first == 'p' || first == 'b') {
        return "m";
    }
    if (first == 'k' || following.starts_with("\u0261")) {
        return "\u014B";
    }
    if (following.starts_with("\u0272") || following.starts_with("\u02A8") ||
        following.starts_with("\u02A5")) {
        return "\u0272";
    }
    if (first == 'n' || first == 't' || first == 'd' || first == 'z' || following.starts_with("\u027E")) {
        return "n";
    }
    return "\u0274";
}

// Without its last scalar.
std::string droppingLast(std::string text) {
    if (text.empty()) {
        return text;
    }
    // Steps back over UTF-8 continuation bytes so that no half character remains. "aʔ" has three
    // bytes: end moves from 2 to 1 and "a" is left.
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

} // namespace

std::string JapaneseCutlet::phonemize(std::string_view text, const JapaneseTokenizer& tokenizer,
                                      const JapaneseWordSet& words) {
    if (text.empty()) {
        return {};
    }
    std::vector<Word> romajiWords;
    for (const JapaneseTokenizer::Word& word : tokenizer.tokenize(normalize(text))) {
        // The pronunciation is preferred, then the kana reading; the surface serves when the
        // tokenizer gave neither.
        const std::string& reading = !word.pron.empty()   ? word.pron
                                     : !word.kana.empty() ? word.kana
                                                          : word.surface;
        // Words the tokenizer knows, and unknown katakana words, are read through their kana.
        // Other unknown words keep their category, so romajiWord passes symbols character by
        // character and yields nothing for the rest unless they are ASCII.
        const std::int64_t charType =
            (word.charType == katakanaCategory || !word.isUnknown) ? kanaCategory : word.charType;
        // The small-kana, っ, ん and voicing rules below compare with hiragana, so a katakana
        // reading must be converted first.
        romajiWords.push_back({word.surface, katakanaToHiragana(reading), charType});
    }
    std::string joined;
    for (const Token& token : romajiTokens(romajiWords, words)) {
        joined += token.surface;
        if (token.space) {
            joined += ' ';
        }
    }
    // Runs of spaces collapse; none lead or trail.
    std::string spaced;
    std::size_t at = 0;
    while (at < joined.size()) {
        const std::size_t start = joined.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        // When no further space exists, find returns npos, the largest size, and min turns it into
        // the end of the text.
        const std::size_t end = std::min(joined.find(' ', start), joined.size());
        if (!spaced.empty()) {
            spaced += ' ';
        }
        spaced.append(joined, start, end - start);
        at = end;
    }
    // Comes after romajiTokens, which still tests for "(" and ")", and before the glottal-stop
    // step, which tests for the guillemets. Working byte by byte is sound because no byte of a
    // multi-byte UTF-8 character equals an ASCII one.
    std::string quoted;
    for (const char byte : spaced) {
        if (byte == '(') {
            quoted += "\u00AB";
        } else if (byte == ')') {
            quoted += "\u00BB";
        } else {
            quoted += byte;
        }
    }
    return removingSpacesAroundGlottalStop(quoted);
}

// Works in two passes. "３〜５" first becomes "３から５"; after NFKC the digits are ASCII, and the result
// is a space, the reading of 3, から, a space and the reading of 5.
std::string JapaneseCutlet::normalize(std::string_view text) {
    const std::vector<std::string> characters = platform::graphemes(text);
    std::string prepared;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string& character = characters[i];
        // Has to run before NFKC, which turns U+FF5E into an ASCII tilde that this test would no
        // longer recognise. The digit may still be full-width here, hence the Unicode test and not
        // an ASCII one.
        if ((character == "\u301C" || character == "\uFF5E") && i + 1 < characters.size() &&
            isDecimalDigit(characters[i + 1])) {
            prepared += "から";
        } else if (const std::optional<std::string_view> fullSize = fullSizeKatakana(character)) {
            prepared += *fullSize;
        } else {
            prepared += character;
        }
    }

    std::string normalized;
    std::string digits;
    // Hands a finished run of digits to the number reader as one number, so "12" is read as twelve
    // and not as two single digits.
    const auto flush = [&] {
        if (!digits.empty()) {
            normalized += ' ';
            normalized += JapaneseNumberReader::hiragana(digits);
            digits.clear();
        }
    };
    for (const std::string& character :
         platform::graphemes(platform::normalized(prepared, platform::NormalizationForm::nfkc))) {
        if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') {
            digits += character;
            continue;
        }
        flush();
        normalized += character;
    }
    // Text that ends in digits has no following character to trigger the flush.
    flush();
    return normalized;
}

std::string JapaneseCutlet::foldingHalfWidthForms(std::string_view text) {
    const std::vector<char32_t> scalars = platform::codePoints(text);
    std::string folded;
    // Collects neighbouring half-width scalars so that they are composed together: ｶ followed by ﾞ
    // gives ガ, whereas normalising them one at a time would leave the sound mark separate.
    std::string pending;
    const auto flush = [&] {
        if (!pending.empty()) {
            folded += platform::normalized(pending, platform::NormalizationForm::nfkc);
            pending.clear();
        }
    };
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t scalar = scalars[i];
        if (scalar >= U'\uFF61' && scalar <= U'\uFF9F') {
            platform::appendUtf8(pending, scalar);
            continue;
        }
        flush();
        // U+FF5E lies outside the half-width range above, so it always reaches this branch.
        if (scalar == U'\uFF5E' && i + 1 < scalars.size() && platform::isDigit(scalars[i + 1])) {
            platform::appendUtf8(folded, U'\u301C');
        } else {
            platform::appendUtf8(folded, scalar);
        }
    }
    flush();
    return folded;
}

bool JapaneseCutlet::isDecimalDigit(std::string_view character) {
    // A digit that carries a combining mark is two scalars and so does not count; neither does
    // empty text.
    const std::vector<char32_t> scalars = platform::codePoints(character);
    // Numeric_Type=Decimal is exactly general category Nd.
    return scalars.size() == 1 && platform::isDigit(scalars[0]);
}

std::string JapaneseCutlet::katakanaToHiragana(std::string_view text) {
    std::string hiragana;
    for (const char32_t scalar : platform::codePoints(text)) {
        // The two blocks lie 0x60 apart: カ U+30AB becomes か U+304B.
        platform::appendUtf8(hiragana, scalar >= U'\u30A1' && scalar <= U'\u30F6' ? scalar - 0x60 : scalar);
    }
    return hiragana;
}

// Greedy from left to right. For words A, B, C of one charType with AB listed but not ABC, the
// first group is AB and the search resumes at C.
std::vector<JapaneseCutlet::Token> JapaneseCutlet::romajiTokens(const std::vector<Word>& words,
                                                                const JapaneseWordSet& dictionaryWords) {
    std::vector<Word> joined;
    for (std::size_t at = 0; at < words.size();) {
        // The prefixes of the run of words of this word's charType, no longer than the longest listed word.
        std::vector<std::string> prefixes;
        std::string prefix;
        for (std::size_t end = at; end < words.size() && words[end].charType == words[at].charType; ++end) {
            prefix += words[end].surface;
            // The limit is in bytes, like size(). Prefixes only grow, so once one is too long no
            // later one can match.
            if (prefix.size() > dictionaryWords.longestByteLength()) {
                break;
            }
            prefixes.push_back(prefix);
        }
        // A single word is the fallback, so the outer loop moves forward even when nothing is
        // listed.
        std::size_t groupSize = 1;
        // Tries the longest prefix first, so a listed compound wins over a shorter listed word
        // that begins it.
        for (std::size_t count = prefixes.size(); count > 0; --count) {
            if (dictionaryWords.contains(prefixes[count - 1])) {
                groupSize = count;
                break;
            }
        }
        Word group{"", "", words[at].charType};
        for (std::size_t i = at; i < at + groupSize; ++i) {
            group.surface += words[i].surface;
            // Joining the readings before mapping lets digraphs form, and ん adapt to the next
            // kana, across the former word border.
            group.hira += words[i].hira;
        }
        joined.push_back(std::move(group));
        at += groupSize;
    }

    std::vector<Token> tokens;
    for (const Word& word : joined) {
        std::string romaji = romajiWord(word);
        // Opening marks force a space before them and none after; closing marks do the reverse.
        // The words a, (, b, ) come out as "a (b) ", and the trailing space is removed in
        // phonemize.
        if (isOneOf(word.surface, {"「", "『", "\u00AB"}) || romaji == "(" || romaji == "[") {
            if (!tokens.empty()) {
                tokens.back().space = true;
            }
            tokens.push_back({std::move(romaji), false});
        } else if (isOneOf(word.surface, {"」", "』", "\u00BB"}) ||
                   isOneOf(romaji, {"]", ")", ".", ",", "?", "!", ":"})) {
            if (!tokens.empty()) {
                tokens.back().space = false;
            }
            tokens.push_back({std::move(romaji), true});
        } else {
            // A word that is itself a space must not bring a second one.
            const bool space = romaji != " ";
            tokens.push_back({std::move(romaji), space});
        }
    }
    for (Token& token : tokens) {
        std::size_t found = 0;
        // The search resumes at the place of the removal, so several っ in a row are all removed.
        while ((found = token.surface.find("っ", found)) != std::string::npos) {
            token.surface.erase(found, std::string_view("っ").size());
        }
    }
    return tokens;
}

std::string JapaneseCutlet::romajiWord(const Word& word) {
    // Checked before the category, so ASCII text passes through unchanged whatever its charType.
    if (isAscii(word.surface)) {
        return word.surface;
    }
    std::string romaji;
    if (word.charType == symbolCategory) {
        for (const std::string& character : platform::graphemes(word.surface)) {
            // A symbol the table does not know is kept as it is instead of being lost.
            romaji += JapaneseKanaTable::phonemes(character).value_or(character);
        }
        return romaji;
    }
    // Such a word still becomes a token with empty text and a space after it; phonemize collapses
    // the extra space.
    if (word.charType != kanaCategory) {
        return romaji;
    }
    const std::vector<std::string> characters = platform::graphemes(word.hira);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::optional<std::string_view> previous =
            i > 0 ? std::optional<std::string_view>(characters[i - 1]) : std::nullopt;
        const std::optional<std::string_view> next =
            i + 1 < characters.size() ? std::optional<std::string_view>(characters[i + 1]) : std::nullopt;
        romaji += singleMapping(previous, characters[i], next);
    }
    return romaji;
}

// The rules run from the most specific to the plain lookup, and their order is part of the result.
// An empty result means either that the kana has no sound here or that a neighbour supplies it.
std::string JapaneseCutlet::singleMapping(std::optional<std::string_view> previous, std::string_view current,
                                          std::optional<std::string_view> next) {
    // Both scripts are listed because katakanaToHiragana leaves ヽ and ヾ alone. At the start of a
    // word there is nothing to repeat, so the result is empty.
    if (isOneOf(current, {"ゝ", "ヽ"})) {
        return previous ? phonemesOf(*previous) : std::string();
    }
    if (isOneOf(current, {"ゞ", "ヾ"})) {
        // か followed by ゞ gives the phonemes of が. A preceding character without a voiced partner
        // gives nothing.
        const std::optional<std::string> voiced = previous ? addDakuten(*previous) : std::nullopt;
        return voiced ? phonemesOf(*voiced) : std::string();
    }
    if (isOneOf(current, {"\u3003", "\u3005"})) {
        return {};
    }
    // For a pair such as き and ゃ that the table lists, き yields nothing through the check below
    // and ゃ yields the whole sound here, so it appears once.
    if (previous) {
        if (const std::optional<std::string_view> digraph =
                JapaneseKanaTable::phonemes(std::string(*previous) + std::string(current))) {
            return std::string(*digraph);
        }
    }
    if (next && JapaneseKanaTable::phonemes(std::string(current) + std::string(*next))) {
        // The digraph is read at the next kana.
        return {};
    }
    if (next && isSmallKana(*next)) {
        if (current == "っ") {
            return {};
        }
        // No listed digraph here: the base kana gives up its last phoneme scalar and takes on the
        // sound of the small kana, which then yields nothing at its own turn.
        return droppingLast(phonemesOf(current)) + phonemesOf(*next);
    }
    // Its sound, if any, was already produced at the kana before it; a small kana that opens a
    // word is silent.
    if (isSmallKana(current)) {
        return {};
    }
    if (current == "ー") {
        return "\u02D0";
    }
    if (current == "っ") {
        return std::string(glottalStop);
    }
    if (current == "ん") {
        return nasalBefore(next);
    }
    return phonemesOf(current);
}

std::optional<std::string> JapaneseCutlet::addDakuten(std::string_view character) {
    // Paired by position with the array below, so both must keep the same order and length: つ at
    // index 12 gives づ.
    static constexpr std::array<std::string_view, 20> plain = {
        "か", "き", "く", "け", "こ", "さ", "し", "す", "せ", "そ",
        "た", "ち", "つ", "て", "と", "は", "ひ", "ふ", "へ", "ほ",
    };
    static constexpr std::array<std::string_view, 20> voiced = {
        "が", "ぎ", "ぐ", "げ", "ご", "ざ", "じ", "ず", "ぜ", "ぞ",
        "だ", "ぢ", "づ", "で", "ど", "ば", "び", "ぶ", "べ", "ぼ",
    };
    const auto found = std::find(plain.begin(), plain.end(), character);
    if (found == plain.end()) {
        return std::nullopt;
    }
    return std::string(voiced[static_cast<std::size_t>(found - plain.begin())]);
}

// Neighbours are read from the input and not from the result, so one removal does not affect the
// next decision. "a ʔ b" becomes "aʔb", while ". ʔa" keeps its space because of the full stop.
std::string JapaneseCutlet::removingSpacesAroundGlottalStop(std::string_view text) {
    const std::vector<std::string> characters = platform::graphemes(text);
    std::string result;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] != " ") {
            result += characters[i];
            continue;
        }
        const bool hasPrevious = i > 0;
        const bool hasNext = i + 1 < characters.size();
        const bool beforeGlottal = hasNext && characters[i + 1] == glottalStop && hasPrevious &&
                                   !isOneOf(characters[i - 1], {"!", "\"", ",", ".", ":", ";", "?", "\u00BB",
                                                                "\u2014", "\u2026", "\u201D"});
        // A space after a glottal stop at the very end of the text is dropped as well, since
        // nothing follows it.
        const bool afterGlottal = hasPrevious && characters[i - 1] == glottalStop &&
                                  (!hasNext || !isOneOf(characters[i + 1], {"\"", "\u00AB", "\u201C"}));
        if (!beforeGlottal && !afterGlottal) {
            result += ' ';
        }
    }
    return result;
}

} // namespace sonqua
