/*
 * Text is normalized and cut into tokens, and a word's phones come from its spelled-out letters,
 * the lexicon or the word rules, in that order of preference. The phones then pass through the
 * allophone rules and become pieces, which are joined with spacing at the end. Two things tie
 * neighbouring words together: the last phone so far, which is forgotten at a pause mark, and the
 * last piece, whose final consonant may still change once the next word's first sound is known.
 * Tokens must therefore be handled from left to right.
 */
#include "Sonqua/G2P/Spanish/SpanishG2P.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <map>
#include <set>

namespace sonqua::SpanishG2P {

namespace {

using TextSet = std::set<std::string, std::less<>>;

// Compared with the lowercased word, accents intact: "tu" is found here, while "tú" is not and
// keeps primary stress.
const TextSet& unstressedWords() {
    static const TextSet words = {"de", "la",  "el",  "en",   "que", "y",     "los", "a",   "las",
                                  "se", "del", "con", "su",   "por", "o",     "al",  "sus", "si",
                                  "lo", "le",  "sin", "tras", "e",   "quien", "u",   "nos", "mis",
                                  "me", "te",  "mi",  "tu",   "tus", "les",   "os"};
    return words;
}

const TextSet& secondaryWords() {
    static const TextSet words = {"para",   "como",     "entre",   "pero",    "cuando",   "sobre", "desde",
                                  "hacia",  "hasta",    "quienes", "bajo",    "aunque",   "donde", "mientras",
                                  "porque", "nuestros", "nuestra", "nuestro", "nuestras", "ante",  "cuanto"};
    return words;
}

// These marks empty the left context of the allophone rules and also lift a function word before
// them to primary stress. "¿" and "¡" are not among them, so neither happens there.
const TextSet& pauseMarks() {
    static const TextSet marks = {",", ".", "!", "?", ";",  ":",      "\u2014", "\u2026",
                                  "(", ")", "«", "»", "\"", "\u201C", "\u201D"};
    return marks;
}

// A mark in neither this set nor attachRight, such as the em dash or the straight quote, leaves
// the space before it and adds one after it.
const TextSet& attachLeft() {
    static const TextSet marks = {",", ".", "!", "?", ";", ":", "\u2026", ")", "»", "\u201D"};
    return marks;
}

const TextSet& attachRight() {
    static const TextSet marks = {"¿", "¡", "(", "«", "\u201C"};
    return marks;
}

// The names are Spanish spellings, not phones, because spell passes them through phonemizeWord.
// The keys also tell isAcronym which letters can be spelled.
const std::map<std::string, std::string, std::less<>>& letterNames() {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"a", "a"},     {"b", "be"},      {"c", "ce"},  {"d", "de"},   {"e", "e"},   {"f", "efe"},
        {"g", "ge"},    {"h", "ache"},    {"i", "i"},   {"j", "jota"}, {"k", "ka"},  {"l", "ele"},
        {"m", "eme"},   {"n", "ene"},     {"ñ", "eñe"}, {"o", "o"},    {"p", "pe"},  {"q", "cu"},
        {"r", "ere"},   {"s", "ese"},     {"t", "te"},  {"u", "u"},    {"v", "uve"}, {"w", "uvedoble"},
        {"x", "equis"}, {"y", "igriega"}, {"z", "zeta"}};
    return names;
}

bool isSpanishVowelLetter(std::string_view letter) {
    static const TextSet vowels = {"a", "e", "i", "o", "u", "á", "é", "í", "ó", "ú", "ü"};
    return vowels.contains(letter);
}

bool isStressMark(char32_t scalar) {
    return scalar == U'\u02C8' || scalar == U'\u02CC';
}

bool isNasal(char32_t scalar) {
    return scalar == U'm' || scalar == U'n' || scalar == U'ɲ' || scalar == U'ŋ';
}

bool isVocalic(char32_t scalar) {
    return std::u32string_view(U"aeiouɛIAWOɪʊ").find(scalar) != std::u32string_view::npos;
}

// With no next phone the answer is false, so a d or ɡ at the end of a word stays hard.
bool softensBefore(std::optional<char32_t> next) {
    return next &&
           (isVocalic(*next) || std::u32string_view(U"ɾlwjr").find(*next) != std::u32string_view::npos);
}

std::string withoutStressMarks(std::string_view phones) {
    std::string bare;
    for (char32_t scalar : platform::codePoints(phones)) {
        if (!isStressMark(scalar)) {
            platform::appendUtf8(bare, scalar);
        }
    }
    return bare;
}

// The search resumes after the inserted text, so a replacement containing the pattern is not
// matched again. The pattern must not be empty, or the loop would not end.
std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

struct Piece {
    bool isWord = false;
    std::string text;
};

// The pieces "¿", "ola", "?" show the spacing: "¿" adds no space, "ola" adds one, "?" removes it
// and adds its own, and the final trim leaves "¿ola?".
std::string join(const std::vector<Piece>& pieces) {
    std::string result;
    for (const auto& piece : pieces) {
        if (piece.isWord) {
            result += piece.text + " ";
        } else if (attachLeft().contains(piece.text)) {
            while (!result.empty() && result.back() == ' ') {
                result.pop_back();
            }
            result += piece.text + " ";
        } else if (attachRight().contains(piece.text)) {
            result += piece.text;
        } else {
            result += piece.text + " ";
        }
    }
    const auto scalars = platform::codePoints(result);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && platform::isWhitespace(scalars[begin])) {
        ++begin;
    }
    while (end > begin && platform::isWhitespace(scalars[end - 1])) {
        --end;
    }
    std::string trimmed;
    for (std::size_t i = begin; i < end; ++i) {
        platform::appendUtf8(trimmed, scalars[i]);
    }
    return trimmed;
}

// A word ending in n or d takes the place of the next word's first sound.
void assimilateAcrossWords(std::string& previousWord, char32_t first) {
    // The n is a single byte, so m can overwrite it in place. ŋ and ð take two bytes in UTF-8 and
    // need the pop and append below.
    if (previousWord.ends_with("n") && (first == U'p' || first == U'b')) {
        previousWord.back() = 'm';
    } else if (previousWord.ends_with("n") && (first == U'ɡ' || first == U'x')) {
        previousWord.pop_back();
        previousWord += "ŋ";
    } else if (previousWord.ends_with("d") &&
               std::u32string_view(U"aeiou").find(first) != std::u32string_view::npos) {
        previousWord.pop_back();
        previousWord += "ð";
    }
}

} // namespace

// Works on grapheme clusters, so a letter and its combining marks stay together. Dropped
// characters still end a word: "a1b" gives the words "a" and "b".
std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string word;
    const auto flush = [&] {
        if (!word.empty()) {
            tokens.push_back({std::move(word), true});
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
        }
    };
    for (const auto& character : platform::graphemes(text)) {
        if (platform::characterIsLetter(character)) {
            word += character;
            continue;
        }
        flush();
        const auto scalars = platform::codePoints(character);
        // The first scalar decides, so a CR LF pair, which is one cluster, counts as whitespace.
        const bool whitespace = !scalars.empty() && platform::isWhitespace(scalars.front());
        if (whitespace || platform::characterIsNumber(character) || character == "_") {
            continue;
        }
        tokens.push_back({character, false});
    }
    flush();
    return tokens;
}

// Needs the original case: the word must be unchanged by uppercasing and changed by lowercasing,
// which rules out scripts without case. A single letter counts unless it is one of a, e, i, o, u,
// y. Two to five letters count only without a vowel or y, so "DVD" is spelled and "ONU" is read as
// a word.
bool isAcronym(std::string_view word) {
    const std::string lower = platform::lowercased(word);
    if (platform::uppercased(word) != word || lower == word) {
        return false;
    }
    const auto characters = platform::graphemes(lower);
    for (const auto& character : characters) {
        if (!letterNames().contains(character)) {
            return false;
        }
    }
    if (characters.size() == 1) {
        return std::string_view("aeiouy").find(characters.front()) == std::string_view::npos;
    }
    if (characters.size() <= 5) {
        for (const auto& character : characters) {
            if (isSpanishVowelLetter(character) || character == "y") {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Letters are transcribed with primary stress, then all but the last are lowered to secondary so
// that one main stress remains: "tv" gives "tˌeˈube". Characters without a name are skipped, and
// the result is empty if none has one.
std::string spell(std::string_view word) {
    std::vector<std::string> names;
    for (const auto& character : platform::graphemes(platform::lowercased(word))) {
        if (auto name = letterNames().find(character); name != letterNames().end()) {
            names.push_back(phonemizeWord(name->second, Stress::primary));
        }
    }
    if (names.empty()) {
        return "";
    }
    std::string spelled;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        spelled += replacingAll(names[i], "\u02C8", "\u02CC");
    }
    return spelled + names.back();
}

// An empty previous means a pause or the start of the text, where b, d and ɡ stay hard as they do
// after a nasal. With firstPhoneOnly, what follows the first phone is copied unchanged.
std::string applyAllophones(std::string_view phones, std::optional<char32_t> previous, bool firstPhoneOnly) {
    const auto scalars = platform::codePoints(phones);
    std::string output;
    std::optional<char32_t> last = previous;
    bool handled = false;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (isStressMark(c) || (handled && firstPhoneOnly)) {
            platform::appendUtf8(output, c);
            continue;
        }
        // Stress marks are looked past, so the d of "dˈe" is judged by the e.
        std::optional<char32_t> next;
        for (std::size_t j = i + 1; j < scalars.size(); ++j) {
            if (!isStressMark(scalars[j])) {
                next = scalars[j];
                break;
            }
        }
        const bool afterPauseOrNasal = !last || isNasal(*last);
        std::u32string phone(1, c);
        // Unlike d and ɡ below, b softens by default, even at the end of a word. Only a pause, a
        // nasal or a following t keeps it hard.
        if (c == U'b') {
            phone = afterPauseOrNasal || next == U't' ? U"b" : U"β";
        } else if (c == U'd') {
            phone = next && softensBefore(next) && !afterPauseOrNasal ? U"ð" : U"d";
        } else if (c == U'ɡ') {
            phone = next && softensBefore(next) && !afterPauseOrNasal ? U"ɣ" : U"ɡ";
        } else if (c == U'n') {
            // A final n has no next phone and is left alone here; assimilateAcrossWords handles it
            // when the following word is known.
            if (next == U'b' || next == U'p' || next == U'f') {
                phone = U"m";
            } else if (next == U'ɡ' || next == U'x') {
                phone = U"ŋ";
            }
        } else if (c == U'p' && next == U't') {
            phone = U"pː";
        }
        for (char32_t scalar : phone) {
            platform::appendUtf8(output, scalar);
        }
        // The context is the phone as written out, so an n turned into m still counts as a nasal
        // and keeps a following b hard.
        last = phone.back();
        handled = true;
    }
    return output;
}

std::string phonemize(std::string_view text, const KokoroAneLexicon& lexicon) {
    // Composes letters with their accents, since the word sets and letter tables hold composed
    // characters.
    std::string normal = platform::normalized(text, platform::NormalizationForm::nfc);
    normal = replacingAll(std::move(normal), "«", "\u201C");
    normal = replacingAll(std::move(normal), "»", "\u201D");
    normal = replacingAll(std::move(normal), "'", " ");
    const std::vector<Token> tokens = tokenize(normal);

    std::vector<Piece> pieces;
    std::optional<char32_t> previous;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (!token.isWord) {
            pieces.push_back({false, token.text});
            if (pauseMarks().contains(token.text)) {
                previous.reset();
            }
            continue;
        }
        const std::string word = platform::lowercased(token.text);
        Stress stress = Stress::primary;
        if (unstressedWords().contains(word)) {
            stress = Stress::none;
        } else if (secondaryWords().contains(word)) {
            stress = Stress::secondary;
        }
        // The end of the text acts as a full stop, so a closing function word is stressed too.
        const std::string next = i + 1 < tokens.size() ? tokens[i + 1].text : ".";
        if (stress != Stress::primary && pauseMarks().contains(next)) {
            stress = Stress::primary;
        }

        std::string phones;
        bool firstPhoneOnly = false;
        if (isAcronym(token.text)) {
            phones = spell(word);
        } else if (auto entry = stress == Stress::primary ? lexicon.lookup(word) : std::nullopt) {
            phones = *entry;
            firstPhoneOnly = true;
        } else {
            // A lone "y" bypasses the word rules, which under primary stress would return "ˈi"
            // with a mark.
            phones = word == "y" ? "i" : phonemizeWord(word, stress);
        }
        const std::string result = applyAllophones(phones, previous, firstPhoneOnly);
        const auto bare = platform::codePoints(withoutStressMarks(result));
        // Runs after the allophones because it tests the adapted first sound. In "un beso" by
        // rule, the n first keeps b hard, and that b then turns the n into m: "ˈum bˈeso". A mark
        // between the words prevents the change.
        if (previous && !pieces.empty() && pieces.back().isWord && !bare.empty()) {
            assimilateAcrossWords(pieces.back().text, bare.front());
        }
        pieces.push_back({true, result});
        // A word without phones leaves the context of the word before it in place.
        if (!bare.empty()) {
            previous = bare.back();
        }
    }
    return join(pieces);
}

} // namespace sonqua::SpanishG2P
