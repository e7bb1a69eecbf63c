/*
 * Turns English text into one phoneme string. phonemize unifies apostrophes, splits the text into
 * words and single marks, resolves each word and joins the results with spaces. resolveWord tries
 * its sources in a fixed order and stops at the first answer: custom entries, letter-name
 * overrides, the lexicons, spelling out, compounds, possessives and last the caller's fallback.
 * Compounds and possessives call resolveWord again with a shorter word, so the recursion ends. The
 * methods are const and read only tables set in the constructor.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneEnglishPhonemizer.h"

#include <algorithm>
#include <array>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/UnicodeProperties.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/Shared/Speech/TextPieces.h"
#include "Sonqua/TTS/Shared/EnglishInitialisms.h"
#include "Sonqua/TTS/Shared/SpeechCharacters.h"

namespace sonqua {

namespace {

const AppLogger& logger() {
    static const AppLogger shared("KokoroAneEnglishPhonemizer");
    return shared;
}

// Lower-case and with the ASCII apostrophe, so text must have passed normalizeApostrophes and
// lower-casing before it is compared with these.
constexpr std::array<std::string_view, 6> knownLeadingApostropheWords{"'cause", "'em",   "'til",
                                                                      "'tis",   "'twas", "'twere"};
// Final sounds that decide how a possessive ending is spoken. The entries are single characters
// because withPossessiveSuffix compares them with the last character alone. The escape here is the
// "th" of "thin"; those in the next table are the "sh", "zh", "ch" and "j" sounds.
constexpr std::array<std::string_view, 5> voicelessNonSibilants{"p", "t", "k", "f", "\u03B8"};
constexpr std::array<std::string_view, 6> sibilants{"s", "z", "\u0283", "\u0292", "\u02A7", "\u02A4"};

template <std::size_t size>
bool contains(const std::array<std::string_view, size>& table, std::string_view item) {
    return std::find(table.begin(), table.end(), item) != table.end();
}

bool isLetterOrNumber(std::string_view character) {
    return SpeechCharacters::isLetter(character) || SpeechCharacters::isNumeric(character);
}

// The curly and modifier apostrophes typeset text uses, as the ASCII one.
std::string normalizeApostrophes(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        // Works on scalars and copies the others byte for byte, so only the three apostrophe forms
        // change.
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(text.substr(offset));
        if (scalar.value == U'\u2019' || scalar.value == U'\u2018' || scalar.value == U'\u02BC') {
            result += '\'';
        } else {
            result.append(text, offset, scalar.length);
        }
        offset += scalar.length;
    }
    return result;
}

// An apostrophe at `index` that begins one of the known words ('tis, 'em...).
bool startsKnownLeadingApostropheWord(const std::vector<std::string>& characters, std::size_t index) {
    if (index + 1 >= characters.size() || !SpeechCharacters::isLetter(characters[index + 1])) {
        return false;
    }
    // The whole run of letters has to match: "'em" and "'Tis" count, "'embers" does not.
    std::string run;
    for (std::size_t next = index + 1;
         next < characters.size() && SpeechCharacters::isLetter(characters[next]); ++next) {
        run += characters[next];
    }
    return contains(knownLeadingApostropheWords, "'" + platform::lowercased(run));
}

std::vector<std::string> splitWords(std::string_view text) {
    // "Don't stop, 'tis well-known" gives "Don't", "stop", ",", "'tis" and "well-known". White
    // space ends a word and is dropped; other marks end a word and become tokens of their own.
    const std::vector<std::string> characters = platform::graphemes(text);
    std::vector<std::string> tokens;
    std::string current;
    const auto emitCurrent = [&] {
        if (!current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is cleared before the next word
            // begins.
            current.clear();
        }
    };
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        if (SpeechCharacters::isWhitespace(character)) {
            emitCurrent();
        } else if (isLetterOrNumber(character) || character == "-") {
            // Hyphens stay in the word for resolveWord to deal with. A hyphen standing alone
            // becomes a one-character token, which phonemize treats as punctuation.
            current += character;
        } else if (character == "'") {
            const bool alphanumericFollows =
                index + 1 < characters.size() && isLetterOrNumber(characters[index + 1]);
            // Inside a word, as in "don't", the apostrophe is kept. After a word with no letter or
            // number following, as in "dogs' tails", it ends the word and becomes a mark.
            if (!current.empty() && alphanumericFollows) {
                current += character;
            } else if (!current.empty()) {
                emitCurrent();
                tokens.push_back(character);
            } else if (startsKnownLeadingApostropheWord(characters, index)) {
                // Keeps the apostrophe as the first character of the word, so the lookup sees
                // "'tis" and not "tis".
                current = character;
            } else {
                tokens.push_back(character);
            }
        } else {
            emitCurrent();
            tokens.push_back(character);
        }
    }
    emitCurrent();
    return tokens;
}

// A lower-cased word's key: only its letters, marks, decimal digits and ASCII apostrophes.
std::string keyOfLowered(std::string_view lowered) {
    // "co-op's" becomes "coop's". Hyphens go, and so do numbers that are not decimal digits, such
    // as a one-half sign.
    std::string key;
    key.reserve(lowered.size());
    for (std::size_t offset = 0; offset < lowered.size();) {
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(lowered.substr(offset));
        const platform::GeneralCategory category = platform::generalCategory(scalar.value);
        // The range test needs the letter categories to be neighbours in the enum, from
        // uppercaseLetter to otherLetter.
        const bool kept = scalar.value == U'\'' || category == platform::GeneralCategory::decimalNumber ||
                          platform::isMark(scalar.value) ||
                          (category >= platform::GeneralCategory::uppercaseLetter &&
                           category <= platform::GeneralCategory::otherLetter);
        // Bytes that are not valid UTF-8 are stepped over and never reach the key.
        if (kept && scalar.wellFormed) {
            key.append(lowered, offset, scalar.length);
        }
        offset += scalar.length;
    }
    return key;
}

// Lower-cased, keeping only letters, marks, decimal digits and the ASCII apostrophe.
std::string normalizeKey(std::string_view word) {
    return keyOfLowered(platform::lowercased(word));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string withPossessiveSuffix(const std::string& pronunciation) {
    // The last sound picks the ending: "s" after the "t" of "cat", a short vowel and "z" after the
    // "s" of "bus", plain "z" after the "g" of "dog". Callers rule out an empty pronunciation
    // beforehand.
    const std::vector<std::string> characters = platform::graphemes(pronunciation);
    const std::string_view last =
        characters.empty() ? std::string_view() : std::string_view(characters.back());
    if (contains(voicelessNonSibilants, last)) {
        return pronunciation + "s";
    }
    if (contains(sibilants, last)) {
        return pronunciation + "\u1D7Bz";
    }
    return pronunciation + "z";
}

// The base of a possessive: the word without its last two characters ("'s"), when that leaves a word
// not ending in an apostrophe.
std::optional<std::string> possessiveBase(const std::string& word) {
    // "dog's" gives "dog"; "'s" and "''s" give nothing. That the word really ends in "'s" is for
    // the caller to check, since two characters are cut off whatever they are.
    std::vector<std::string> characters = platform::graphemes(word);
    if (characters.size() < 2) {
        return std::nullopt;
    }
    characters.resize(characters.size() - 2);
    if (characters.empty() || characters.back() == "'") {
        return std::nullopt;
    }
    return TextPieces::joined(characters, "");
}

} // namespace

KokoroAneEnglishPhonemizer::KokoroAneEnglishPhonemizer(
    Lexicon wordToPhonemes, Lexicon caseSensitiveWordToPhonemes,
    std::unordered_map<std::string, std::string> customLexicon, std::set<std::string> allowedPunctuation)
    : wordToPhonemes_(std::move(wordToPhonemes)),
      caseSensitiveWordToPhonemes_(std::move(caseSensitiveWordToPhonemes)),
      customLexicon_(std::move(customLexicon)), allowedPunctuation_(std::move(allowedPunctuation)) {}

// Throws for blank input and when nothing is left to say. A word that cannot be resolved is left
// out, and the rest of the text still goes through.
std::string KokoroAneEnglishPhonemizer::phonemize(std::string_view text, const Fallback& fallback) const {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty()) {
        throw KokoroAneError::inputProcessingFailed("(empty input)");
    }
    std::vector<std::string> elements;
    for (const std::string& token : splitWords(normalizeApostrophes(trimmed))) {
        if (token.empty()) {
            continue;
        }
        // A single character that is no letter or number is a mark. An allowed one is attached to
        // the element before it, so the joining space falls after it; at the start it becomes an
        // element itself. Others are dropped without notice.
        if (platform::graphemeCount(token) == 1 && !isLetterOrNumber(token)) {
            if (allowedPunctuation_.contains(token)) {
                if (elements.empty()) {
                    elements.push_back(token);
                } else {
                    elements.back() += token;
                }
            }
            continue;
        }
        if (std::optional<std::string> pronunciation = resolveWord(token, true, fallback)) {
            elements.push_back(std::move(*pronunciation));
        }
    }
    std::string phonemes = TextPieces::joined(elements, " ");
    // Allowed punctuation alone is enough to pass, so this is reached when the elements join to
    // nothing, for example when each token was dropped.
    if (phonemes.empty()) {
        throw KokoroAneError::inputProcessingFailed("produced no phonemes for input '" +
                                                    std::string(trimmed) + "'");
    }
    return phonemes;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::resolveWord(const std::string& word,
                                                                   bool allowFallback,
                                                                   const Fallback& fallback) const {
    // A custom entry outranks the other sources, and an empty one still ends the search.
    if (std::optional<std::string> custom = customEntry(word)) {
        return custom;
    }
    // Asked before the lexicons, so an override wins over a listed pronunciation. If a letter has
    // no entry, the word goes on to the steps below.
    if (EnglishInitialisms::letterNameOverrides().contains(word)) {
        if (std::optional<std::string> spelled = spellAsLetterNames(word)) {
            return spelled;
        }
        logger().warning("Letter-name override '" + word +
                         "' unspellable (missing per-letter lexicon entries); falling back to the bundled "
                         "pronunciation");
    }
    // Comes before the spelling step, so a listed word that also looks like an initialism keeps
    // its listed pronunciation.
    if (std::optional<std::string> listed = lookupMisakiWord(word)) {
        return listed;
    }
    if (EnglishInitialisms::isCandidate(word)) {
        if (std::optional<std::string> spelled = spellAsLetterNames(word)) {
            return spelled;
        }
    }
    const std::string lowered = platform::lowercased(word);
    // Has to precede the split at hyphens: "mother-in-law's" can then use an entry for
    // "mother-in-law" as a whole instead of being put together from its pieces.
    if (std::optional<std::string> compound = resolveWholeCompoundPossessive(word, lowered)) {
        return compound;
    }
    if (word.find('-') != std::string::npos) {
        if (std::optional<std::string> compound = resolveHyphenatedCompound(word, allowFallback, fallback)) {
            return compound;
        }
    }
    // Reached only when the lexicons lack the full form, so a listed "it's" is not taken apart.
    if (std::optional<std::string> possessive = resolvePossessive(word, lowered, fallback)) {
        return possessive;
    }
    const std::string key = normalizeKey(word);
    // The fallback gets the normalized key, not the word as written. A word with no letters,
    // marks, digits or apostrophes has an empty key and stops here, as does a call without a
    // fallback.
    if (!allowFallback || key.empty() || !fallback) {
        return std::nullopt;
    }
    std::optional<std::vector<std::string>> tokens;
    // An exception is logged and passed on, so it ends the whole phonemize call. An empty answer,
    // by contrast, costs only this word.
    try {
        tokens = fallback(key);
    } catch (...) {
        logger().warning("G2P failed on word '" + key +
                         "': " + localizedDescription(std::current_exception()));
        throw;
    }
    if (tokens && !tokens->empty()) {
        return TextPieces::joined(*tokens, "");
    }
    logger().warning("G2P returned nil for word '" + key + "' \u2014 skipping");
    return std::nullopt;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::customEntry(const std::string& word) const {
    if (customLexicon_.empty()) {
        return std::nullopt;
    }
    // The exact spelling goes first, so entries for "Polish" and "polish" can differ. The key is
    // the second try and lets a lower-case entry serve other capitalisations.
    if (const auto found = customLexicon_.find(word); found != customLexicon_.end()) {
        return found->second;
    }
    if (const auto found = customLexicon_.find(normalizeKey(word)); found != customLexicon_.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<std::string> KokoroAneEnglishPhonemizer::lookupMisakiWord(const std::string& word) const {
    const Lexicon::const_iterator notFound = caseSensitiveWordToPhonemes_.end();
    // Up to four tries. For "Co-op" they are "Co-op" and "coop" in the case-sensitive lexicon,
    // then "co-op" and "coop" in the general one.
    Lexicon::const_iterator entry = caseSensitiveWordToPhonemes_.find(word);
    const std::string lowered = platform::lowercased(word);
    const std::string key = keyOfLowered(lowered);
    if (entry == notFound) {
        entry = caseSensitiveWordToPhonemes_.find(key);
    }
    if (entry == notFound) {
        // From here the iterator belongs to the other map, so it is compared with that map's end
        // and no longer with notFound.
        entry = wordToPhonemes_.find(lowered);
        if (entry == wordToPhonemes_.end()) {
            entry = wordToPhonemes_.find(key);
        }
        if (entry == wordToPhonemes_.end()) {
            return std::nullopt;
        }
    }
    // The first entry found decides: an empty one means no pronunciation, and later tries are not
    // made up for.
    if (entry->second.empty()) {
        return std::nullopt;
    }
    return TextPieces::joined(entry->second, "");
}

std::optional<std::string> KokoroAneEnglishPhonemizer::spellAsLetterNames(std::string_view word) const {
    std::vector<std::string> names;
    for (const std::string& letter : platform::graphemes(word)) {
        // Letters are looked up as written, without lower-casing, and only in the case-sensitive
        // lexicon. One letter without an entry gives up the whole word, so "DVD" is either three
        // names with spaces between them or nothing.
        const auto entry = caseSensitiveWordToPhonemes_.find(letter);
        if (entry == caseSensitiveWordToPhonemes_.end() || entry->second.empty()) {
            return std::nullopt;
        }
        names.push_back(TextPieces::joined(entry->second, ""));
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return TextPieces::joined(names, " ");
}

std::optional<std::string>
KokoroAneEnglishPhonemizer::resolveWholeCompoundPossessive(const std::string& word,
                                                           const std::string& lowered) const {
    // The suffix is tested on the lower-cased word, so "'S" counts too, while the base is cut from
    // the original to keep its capitals for the lookups.
    if (word.find('-') == std::string::npos || !endsWith(lowered, "'s")) {
        return std::nullopt;
    }
    const std::optional<std::string> base = possessiveBase(word);
    if (!base) {
        return std::nullopt;
    }
    // Asks only the custom entries and the lexicons. If neither knows the base, the caller goes on
    // to split the word at its hyphens.
    std::optional<std::string> pronunciation = customEntry(*base);
    if (!pronunciation) {
        pronunciation = lookupMisakiWord(*base);
    }
    if (!pronunciation || pronunciation->empty()) {
        return std::nullopt;
    }
    return withPossessiveSuffix(*pronunciation);
}

std::optional<std::string>
KokoroAneEnglishPhonemizer::resolveHyphenatedCompound(const std::string& word, bool allowFallback,
                                                      const Fallback& fallback) const {
    const std::vector<std::string_view> pieces = TextPieces::nonEmptyPieces(word, '-');
    // "-known" has a single piece and is left to the later steps of resolveWord.
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    std::vector<std::string> pronunciations;
    for (std::string_view piece : pieces) {
        // Each piece goes through the full search, so a last piece such as "ray's" can still be
        // resolved as a possessive. A piece without a pronunciation discards the compound rather
        // than leaving a gap in it.
        std::optional<std::string> pronunciation = resolveWord(std::string(piece), allowFallback, fallback);
        if (!pronunciation || pronunciation->empty()) {
            return std::nullopt;
        }
        pronunciations.push_back(std::move(*pronunciation));
    }
    return TextPieces::joined(pronunciations, " ");
}

std::optional<std::string> KokoroAneEnglishPhonemizer::resolvePossessive(const std::string& word,
                                                                         const std::string& lowered,
                                                                         const Fallback& fallback) const {
    // The length test keeps a bare "'s" out, which has no base.
    if (!endsWith(lowered, "'s") || platform::graphemeCount(lowered) <= 2) {
        return std::nullopt;
    }
    const std::optional<std::string> base = possessiveBase(word);
    if (!base) {
        return std::nullopt;
    }
    // The fallback is withheld from the base. If the lexicons and rules do not know it,
    // resolveWord passes the full word, ending included, to the fallback instead.
    const std::optional<std::string> pronunciation = resolveWord(*base, false, fallback);
    if (!pronunciation || pronunciation->empty()) {
        return std::nullopt;
    }
    return withPossessiveSuffix(*pronunciation);
}

} // namespace sonqua
