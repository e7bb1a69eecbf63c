/*
 * Prepares text for synthesis: cleans it, cuts it into sentences and clauses, gives a chunk its
 * final form and estimates frame counts from words. The splitters and the ending rules work on
 * whole graphemes, so a character made of several code points is not cut apart. Cleaning reduces
 * white space to single plain spaces, which spaceSplit and the abbreviation check rely on, since
 * they see words only between plain spaces. Both splitters keep the closing mark with the piece it
 * ends and leave out blank pieces.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"

#include <cmath>
#include <set>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"

namespace sonqua::PocketTtsSynthesizer {

namespace {

const std::set<std::string, std::less<>>& englishAbbreviations() {
    // Entries are lower case and have no period, because the lookup lower-cases the word and
    // removes its period first.
    static const std::set<std::string, std::less<>> words{
        "dr",  "mr",   "mrs",  "ms",   "prof", "sr",     "jr",   "st",  "vs",  "etc", "inc", "ltd",
        "co",  "corp", "dept", "univ", "govt", "approx", "avg",  "est", "gen", "gov", "hon", "sgt",
        "cpl", "pvt",  "capt", "lt",   "col",  "maj",    "cmdr", "adm", "rev", "sen", "rep"};
    return words;
}

const std::set<std::string, std::less<>>& frenchAbbreviations() {
    static const std::set<std::string, std::less<>> words{
        "m",   "mm",  "mme",  "mmes", "mlle", "mlles", "mtre", "mtres", "dr",  "drs", "pr",   "prs", "me",
        "mes", "st",  "ste",  "sts",  "stes", "etc",   "cf",   "ibid",  "op",  "cit", "ndlr", "nb",  "p",
        "pp",  "vol", "chap", "tome", "fig",  "av",    "bd",   "bld",   "rte", "no",  "nos"};
    return words;
}

std::string replacingAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again. The searched text must not be empty, since an empty match is found at
    // every position and the loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Words between runs of any white space, line breaks included.
std::size_t whitespaceWordCount(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (char32_t scalar : platform::codePoints(text)) {
        const bool space = platform::isWhitespace(scalar);
        // A word is counted where it begins, so runs of white space and blanks at either end add
        // nothing: "a", two spaces, "b" and a line break give 2.
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
    }
    return words;
}

bool isSentenceEnd(std::string_view character) {
    return character == "." || character == "!" || character == "?";
}

std::string joined(const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& character : characters) {
        text += character;
    }
    return text;
}

// Whether the "." just added to the accumulator follows an abbreviation or an initial, or comes
// before a digit, and so ends no sentence.
bool periodContinuesSentence(const std::string& accumulated, const std::vector<std::string>& characters,
                             std::size_t index, PocketTtsLanguage language) {
    // The text so far ends with the period being judged. Removing that last character leaves the
    // word before it: "He met Dr." becomes "He met Dr", whose last word is looked up as "dr".
    std::vector<std::string> kept = platform::graphemes(platform::trimmingSpacesAndTabs(accumulated));
    if (!kept.empty()) {
        kept.pop_back();
    }
    const std::string remainder = joined(kept);
    const std::vector<std::string_view> words = spaceSplit(remainder);
    // A view into remainder, which must therefore outlive every use of it below.
    const std::string_view lastWord = words.empty() ? std::string_view(remainder) : words.back();
    const auto& abbreviations =
        language == PocketTtsLanguage::french24L ? frenchAbbreviations() : englishAbbreviations();
    if (abbreviations.contains(platform::lowercased(lastWord))) {
        return true;
    }
    // One capital letter counts as an initial, so "J. Smith" stays together, and so does "Plan B.
    // Then".
    const std::vector<std::string> wordCharacters = platform::graphemes(lastWord);
    if (wordCharacters.size() == 1 && platform::characterIsUppercase(wordCharacters.front())) {
        return true;
    }
    // Keeps "3.14" whole. Only the very next character counts, so a period followed by a space and
    // then a digit can still end the sentence.
    return index + 1 < characters.size() && platform::characterIsNumber(characters[index + 1]);
}

void appendTrimmed(std::vector<std::string>& pieces, std::string& accumulated) {
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(accumulated);
    if (!trimmed.empty()) {
        // The piece is copied before the clear below, because trimmed points into accumulated.
        pieces.emplace_back(trimmed);
    }
    accumulated.clear();
}

} // namespace

// The words are views into the caller's text, so that text must outlive them.
std::vector<std::string_view> spaceSplit(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further space the word runs to the end of the text; start then becomes size +
        // 1, which stops the loop. For "a" and "b" with two spaces between them, the empty stretch
        // in the middle is skipped.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

std::string cleanText(std::string_view text, PocketTtsLanguage language) {
    std::string cleaned(platform::trimmingWhitespace(text));
    cleaned = replacingAll(std::move(cleaned), "\u2018", "'");
    cleaned = replacingAll(std::move(cleaned), "\u2019", "'");
    cleaned = replacingAll(std::move(cleaned), "\u201C", "\"");
    cleaned = replacingAll(std::move(cleaned), "\u201D", "\"");
    // For French, guillemets become straight quotes and the no-break spaces used beside
    // punctuation become plain ones. This has to come before the collapse below, so that those
    // spaces join the runs it shortens.
    if (language == PocketTtsLanguage::french24L) {
        cleaned = replacingAll(std::move(cleaned), "\u00AB", "\"");
        cleaned = replacingAll(std::move(cleaned), "\u00BB", "\"");
        cleaned = replacingAll(std::move(cleaned), "\u00A0", " ");
        cleaned = replacingAll(std::move(cleaned), "\u202F", " ");
    }
    static const platform::RegularExpression whitespaceRun("\\s+");
    return whitespaceRun.replacingMatches(cleaned,
                                          [](const platform::RegexMatch&) { return std::string(" "); });
}

std::pair<std::string, int> normalizeText(std::string_view text, bool isMidSentence,
                                          PocketTtsLanguage language) {
    std::string cleaned = cleanText(text, language);
    // A piece from inside a sentence gets no capital, closing period or padding, which would make
    // it read as a sentence of its own. It takes the long-text frame count however short it is.
    if (isMidSentence) {
        return {std::move(cleaned), PocketTtsConstants::longTextExtraFrames};
    }
    std::vector<std::string> characters = platform::graphemes(cleaned);
    // Trailing commas, semicolons and colons go before the ending is judged: "hello there,"
    // becomes "Hello there." and not "Hello there,.".
    while (!characters.empty() &&
           (characters.back() == "," || characters.back() == ";" || characters.back() == ":")) {
        characters.pop_back();
    }
    std::string finished(platform::trimmingSpacesAndTabs(joined(characters)));
    // Text that starts with a digit or a quotation mark keeps its first character as it is.
    if (!finished.empty() && platform::characterIsLetter(platform::firstGrapheme(finished))) {
        finished = platform::uppercasedFirstCharacter(finished);
    }
    if (!finished.empty()) {
        const std::vector<std::string> finishedCharacters = platform::graphemes(finished);
        if (!isSentenceEnd(finishedCharacters.back())) {
            finished += ".";
        }
    }
    // The count is taken before the eight leading spaces are added, and the added period joins the
    // last word, so neither changes it. The spaces and the frame count belong together: callers
    // should use both values of the pair.
    if (spaceSplit(finished).size() < static_cast<std::size_t>(PocketTtsConstants::shortTextWordThreshold)) {
        return {std::string(8, ' ') + finished, PocketTtsConstants::shortTextPadFrames};
    }
    return {std::move(finished), PocketTtsConstants::longTextExtraFrames};
}

std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language) {
    const std::vector<std::string> characters = platform::graphemes(text);
    std::vector<std::string> sentences;
    std::string accumulated;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        accumulated += character;
        if (!isSentenceEnd(character)) {
            continue;
        }
        // Only a period can be overruled; "!" and "?" always end the sentence. "Dr. Lee paid 3.50.
        // He left" gives "Dr. Lee paid 3.50." and "He left".
        if (character == "." && periodContinuesSentence(accumulated, characters, index, language)) {
            continue;
        }
        appendTrimmed(sentences, accumulated);
    }
    // Text after the last sentence end still becomes a piece, so an unfinished sentence is not
    // lost.
    appendTrimmed(sentences, accumulated);
    return sentences;
}

std::vector<std::string> splitAtClauseBoundaries(std::string_view text) {
    const std::vector<std::string> characters = platform::graphemes(text);
    std::vector<std::string> clauses;
    std::string accumulated;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const std::string& character = characters[index];
        accumulated += character;
        bool endsClause = character == ";" || character == ":";
        if (character == ",") {
            // A comma stays inside a clause only with a number character directly on both sides:
            // "Buy 1,000 nuts, then go" gives "Buy 1,000 nuts," and "then go". The index checks
            // make a comma at either end of the text a boundary.
            const bool betweenNumbers = index > 0 && index + 1 < characters.size() &&
                                        platform::characterIsNumber(characters[index - 1]) &&
                                        platform::characterIsNumber(characters[index + 1]);
            endsClause = !betweenNumbers;
        }
        if (endsClause) {
            appendTrimmed(clauses, accumulated);
        }
    }
    appendTrimmed(clauses, accumulated);
    return clauses;
}

int estimateRequiredCacheFrames(std::string_view text) {
    const auto words = static_cast<double>(whitespaceWordCount(text));
    // Rounds up, so that the estimate does not fall short: 10 words give (5 + 2) × 12.5 = 87.5,
    // hence 88, and empty text gives 25.
    return std::max(1, static_cast<int>(std::ceil((words * 0.5 + 2) * 12.5)));
}

int estimateMaxFrames(std::string_view text) {
    const auto words = static_cast<double>(spaceSplit(text).size());
    // Each word adds 12.5 here, twice the rate of the cache estimate, and the fraction is cut off:
    // 10 words give 150, and 11 give 162.5, hence 162. Words are split at plain spaces only, so
    // words separated by a line break count as one.
    return static_cast<int>((words + 2) * 12.5);
}

} // namespace sonqua::PocketTtsSynthesizer
