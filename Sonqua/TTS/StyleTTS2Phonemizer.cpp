/*
 * Turns English text into a space-separated phoneme string, and from there into token ids.
 * phonemize trims and normalizes the text, cuts it into tokens with splitWords and tries the
 * sources for a token in a fixed order: punctuation as it stands, letter-name override, lexicon,
 * initialism spelling, fallback, and last the raw token. encode hands the resulting string to
 * StyleTTS2TextCleaner. The two lexicon maps are set in the constructor and not changed
 * afterwards, so the order of calls does not matter.
 */
#include "Sonqua/TTS/StyleTTS2Phonemizer.h"

#include <algorithm>
#include <exception>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/UnicodeProperties.h"
#include "Sonqua/G2P/G2PModel.h"
#include "Sonqua/TTS/Shared/EnglishInitialisms.h"
#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "Sonqua/TTS/StyleTTS2TextCleaner.h"

namespace sonqua {

namespace {

// A grapheme cluster is classified by its first code point, so an "e" followed by a combining
// accent counts as a letter.
char32_t firstScalar(std::string_view character) {
    return platform::decodeUtf8(character).value;
}

bool isPunctuationCharacter(const std::string& character) {
    // The set is split once, on the first call, and compared by whole clusters. The hyphen is not
    // a member, so a lone "-" is treated as a word.
    static const std::vector<std::string> members = platform::graphemes(StyleTTS2TextCleaner::punctuation);
    return std::find(members.begin(), members.end(), character) != members.end();
}

// True for an empty token as well, because all_of accepts an empty range; phonemize skips empty
// tokens before asking.
bool isAllPunctuation(const std::string& token) {
    const std::vector<std::string> characters = platform::graphemes(token);
    return std::all_of(characters.begin(), characters.end(), isPunctuationCharacter);
}

// Words are runs of letters, numbers, apostrophes and hyphens; white space separates them and every
// other character is a token of its own.
std::vector<std::string> splitWords(std::string_view text) {
    // For example "well-known, it's" gives "well-known", "," and "it's".
    std::vector<std::string> tokens;
    std::string word;
    const auto endWord = [&] {
        if (!word.empty()) {
            tokens.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is collected.
            word.clear();
        }
    };
    for (const std::string& character : platform::graphemes(text)) {
        const char32_t scalar = firstScalar(character);
        if (platform::isWhitespace(scalar)) {
            endWord();
        } else if (platform::isAlphabetic(scalar) || platform::hasNumericType(scalar) || scalar == U'\'' ||
                   scalar == U'-') {
            word += character;
        } else {
            endWord();
            tokens.push_back(character);
        }
    }
    // Text that ends inside a word has no separator after it, so the last word is flushed here.
    endWord();
    return tokens;
}

// Lower case, keeping letters, marks, decimal digits and the apostrophe.
std::string normalizeKey(std::string_view word) {
    // "Don't" becomes "don't" and "well-known" becomes "wellknown". A word of hyphens alone gives
    // an empty key, which lookupLexicon rejects.
    std::string key;
    for (char32_t scalar : platform::codePoints(platform::lowercased(word))) {
        if (platform::isLetter(scalar) || platform::isMark(scalar) || platform::isDigit(scalar) ||
            scalar == U'\'') {
            platform::appendUtf8(key, scalar);
        }
    }
    return key;
}

std::string joined(const std::vector<std::string>& tokens, std::string_view separator) {
    std::string text;
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        if (index > 0) {
            text += separator;
        }
        text += tokens[index];
    }
    return text;
}

// Null when the key is absent. The pointer refers into the map and stays valid because the maps
// held by the phonemizer are const.
const std::vector<std::string>* entry(const StyleTTS2Phonemizer::Lexicon& lexicon, const std::string& key) {
    const auto found = lexicon.find(key);
    return found == lexicon.end() ? nullptr : &found->second;
}

} // namespace

StyleTTS2Phonemizer::StyleTTS2Phonemizer(Lexicon wordToPhonemes, Lexicon caseSensitiveWordToPhonemes,
                                         Fallback fallback)
    : logger_("StyleTTS2Phonemizer"),
      wordToPhonemes_(std::make_shared<const Lexicon>(std::move(wordToPhonemes))),
      caseSensitiveWordToPhonemes_(std::make_shared<const Lexicon>(std::move(caseSensitiveWordToPhonemes))),
      fallback_(std::move(fallback)) {
    // Calling an empty std::function throws, so a default is put in its place. The shared model is
    // first asked for inside the lambda, when a word reaches the fallback, not during
    // construction.
    if (!fallback_) {
        fallback_ = [](const std::string& word) { return G2PModel::shared().phonemize(word); };
    }
}

std::string StyleTTS2Phonemizer::expandMisakiShorthand(std::string_view phonemes) {
    std::string expanded;
    // An allocation hint: A, I, O and W grow by two bytes and Y by three, so eight spare bytes
    // cover four of the former. Longer results still grow as needed.
    expanded.reserve(phonemes.size() + 8);
    for (const char character : phonemes) {
        switch (character) {
        case 'A':
            expanded += "e\u026A";
            break;
        case 'I':
            expanded += "a\u026A";
            break;
        case 'O':
            expanded += "o\u028A";
            break;
        case 'W':
            expanded += "a\u028A";
            break;
        case 'Y':
            expanded += "\u0254\u026A";
            break;
        default:
            // Bytes of other characters, multi-byte ones included, are copied as they are: the five
            // capitals never occur inside a UTF-8 sequence.
            expanded += character;
        }
    }
    return expanded;
}

// Tries the word as written in the case-sensitive map, then its normalized key there, then that
// key in the general map. The first entry found decides, so an empty one gives nothing even if a
// later map has phonemes.
std::optional<std::string> StyleTTS2Phonemizer::lookupLexicon(const std::string& word) const {
    const std::vector<std::string>* hit = entry(*caseSensitiveWordToPhonemes_, word);
    if (!hit) {
        const std::string key = normalizeKey(word);
        if (key.empty()) {
            return std::nullopt;
        }
        hit = entry(*caseSensitiveWordToPhonemes_, key);
        if (!hit) {
            hit = entry(*wordToPhonemes_, key);
        }
    }
    if (!hit || hit->empty()) {
        return std::nullopt;
    }
    // The phonemes of one word are joined without a separator, since a space marks the boundary
    // between tokens: "h", "ə", "l", "O" becomes "həloʊ".
    return expandMisakiShorthand(joined(*hit, ""));
}

// All or nothing: one letter without a usable entry gives up the whole word, so a partly spelt
// word is never returned. Letters are looked up in the case they are written in, and their names
// are separated by spaces like words.
std::optional<std::string> StyleTTS2Phonemizer::spellAsLetterNames(std::string_view word) const {
    std::vector<std::string> names;
    for (const std::string& letter : platform::graphemes(word)) {
        const std::vector<std::string>* hit = entry(*caseSensitiveWordToPhonemes_, letter);
        if (!hit || hit->empty()) {
            return std::nullopt;
        }
        names.push_back(expandMisakiShorthand(joined(*hit, "")));
    }
    return joined(names, " ");
}

std::string StyleTTS2Phonemizer::phonemize(std::string_view text) const {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty()) {
        return "";
    }
    const std::vector<std::string> tokens = splitWords(EnglishTextNormalizer::normalizeForFrontend(trimmed));
    std::vector<std::string> output;
    int lexiconHits = 0;
    int g2pHits = 0;
    // Set once something other than a raw word has been output; it decides at the end whether the
    // call fails.
    bool resolved = false;
    const auto resolve = [&](std::string phonemes, int& counter) {
        output.push_back(std::move(phonemes));
        ++counter;
        resolved = true;
    };
    for (const std::string& token : tokens) {
        if (token.empty()) {
            continue;
        }
        // Punctuation counts as resolved, so text such as "?!" does not throw, but it adds to
        // neither hit counter.
        if (isAllPunctuation(token)) {
            output.push_back(token);
            resolved = true;
            continue;
        }
        // Comes before the lexicon so that the spelling wins over a word entry with the same
        // letters. If the spelling fails, the token goes on through the remaining steps.
        if (EnglishInitialisms::letterNameOverrides().contains(token)) {
            if (std::optional<std::string> spelled = spellAsLetterNames(token)) {
                resolve(std::move(*spelled), lexiconHits);
                continue;
            }
            logger_.notice("Letter-name override '" + token +
                           "' unspellable (missing per-letter lexicon entries); falling back to the bundled "
                           "pronunciation");
        }
        if (std::optional<std::string> found = lookupLexicon(token)) {
            resolve(std::move(*found), lexiconHits);
            continue;
        }
        // Asked after the lexicon, so a listed pronunciation takes precedence over spelling the
        // letters out.
        if (EnglishInitialisms::isCandidate(token)) {
            if (std::optional<std::string> spelled = spellAsLetterNames(token)) {
                resolve(std::move(*spelled), lexiconHits);
                continue;
            }
        }
        // A failure costs one word, not the sentence. Exceptions not derived from std::exception
        // still reach the caller.
        try {
            const std::optional<std::vector<std::string>> phonemes = fallback_(token);
            if (phonemes && !phonemes->empty()) {
                resolve(expandMisakiShorthand(joined(*phonemes, "")), g2pHits);
            } else {
                logger_.notice("G2P returned nil for '" + token + "'; passing graphemes");
                // The raw word keeps its place in the output without setting resolved. Its Latin
                // letters are members of the symbol table, so encode still gives them ids.
                output.push_back(token);
            }
        } catch (const std::exception& error) {
            logger_.warning("G2P failed for '" + token + "': " + error.what() + "; passing graphemes");
            output.push_back(token);
        }
    }
    if (!wordToPhonemes_->empty()) {
        logger_.debug("Phonemized " + std::to_string(tokens.size()) + " tokens \u2014 lexicon hits: " +
                      std::to_string(lexiconHits) + ", G2P fallback: " + std::to_string(g2pHits));
    }
    // Reached when the tokens were all passed on raw, or when normalization left no tokens.
    if (!resolved) {
        // The first 40 characters of the text as given, before trimming.
        std::string head;
        std::size_t taken = 0;
        // Counting grapheme clusters keeps the cut from splitting a UTF-8 sequence. The visit
        // stops when the callback returns false, at the 40th cluster.
        platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
            head.append(text.substr(begin, end - begin));
            return ++taken < 40;
        });
        throw StyleTTS2Error::phonemizationFailed("no words resolved by lexicon or G2P (input='" + head +
                                                  "')");
    }
    // Punctuation is set off by spaces too, as in "həloʊ , wɜld".
    return joined(output, " ");
}

// Blank text gives the pad id alone; the exception for unresolved text passes through.
std::vector<std::int32_t> StyleTTS2Phonemizer::encode(std::string_view text) const {
    return StyleTTS2TextCleaner::encode(phonemize(text), true);
}

} // namespace sonqua
