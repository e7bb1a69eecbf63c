/*
 * Finds the byte range of each reported word in a text, and cuts such ranges out again without
 * splitting a character. A backtracking search places the words, skipping only characters that are
 * neither letters nor numbers, and its result is used only when exactly one placement exists. Each
 * range is then trimmed of quotation marks and sentence punctuation, and dropped on its own if
 * what remains starts or ends with an unsuitable character. Offsets are UTF-8 bytes and ranges are
 * half-open.
 */
#include "Sonqua/Vocabulary/BaseWordAlignment.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/UnicodeProperties.h"
#include "Sonqua/Vocabulary/Internal/RescorerCharacters.h"

namespace sonqua {

namespace {

using rescorer_characters::containsLetterOrNumber;

// Opening quotation marks: " “ « ‹ 「 『.
constexpr std::array<std::string_view, 6> leadingQuotationWrappers{"\"",     "\u201C", "\u00AB",
                                                                   "\u2039", "\u300C", "\u300E"};
// Closing quotation marks: " ” » › 」 』.
constexpr std::array<std::string_view, 6> trailingQuotationWrappers{"\"",     "\u201D", "\u00BB",
                                                                    "\u203A", "\u300D", "\u300F"};
// . , ; … 。 、 ；
constexpr std::array<std::string_view, 7> trailingSentencePunctuation{".",      ",",      ";",     "\u2026",
                                                                      "\u3002", "\u3001", "\uFF1B"};
// Characters that belong to technical words at either end: # . @ % & * / \ _ - ` ' ’ ^.
constexpr std::array<std::string_view, 14> technicalPunctuation{"#",  ".", "@", "%", "&", "*",      "/",
                                                                "\\", "_", "-", "`", "'", "\u2019", "^"};

// Membership under canonical equivalence: U+037E GREEK QUESTION MARK is a semicolon.
template <std::size_t Count>
bool isAmong(const std::array<std::string_view, Count>& members, std::string_view character) {
    // The direct comparison comes first, so normalization runs only for characters that do not
    // match as they stand.
    if (std::ranges::find(members, character) != members.end()) {
        return true;
    }
    const std::string composed = platform::normalized(character, platform::NormalizationForm::nfc);
    return std::ranges::find(members, composed) != members.end();
}

// Offsets of every character boundary of the text, 0 and the end included.
std::vector<std::int64_t> characterBoundaries(std::string_view text) {
    // The offsets ascend, which substring() needs for its binary search. An "a" followed by a
    // composed "é" gives 0, 1, 3.
    std::vector<std::int64_t> boundaries{0};
    for (const std::string& character : platform::graphemes(text)) {
        boundaries.push_back(boundaries.back() + static_cast<std::int64_t>(character.size()));
    }
    return boundaries;
}

// The depth-first enumeration of the ways to place the words in the text, in order, each after
// the previous one with nothing but non-letters and non-numbers between them and after the last.
// It stops at the second way found: by then the placement is ambiguous.
class WordAlignmentSearch {
public:
    // Text and words are borrowed and must outlive the search object.
    WordAlignmentSearch(std::string_view text, const std::vector<std::string>& words)
        : text_(text), words_(words) {}

    std::vector<std::vector<UTF8Range>> run() {
        search(0, 0);
        // The result is moved out of the member, so an object is good for one run.
        return std::move(alignments_);
    }

private:
    static constexpr std::size_t enough = 2;

    void search(std::size_t wordIndex, std::size_t cursor) {
        if (alignments_.size() >= enough) {
            return;
        }
        // Tested before the cursor check below, because the last word may end exactly where the
        // text ends.
        if (wordIndex == words_.size()) {
            if (!containsLetterOrNumber(text_.substr(cursor))) {
                alignments_.push_back(ranges_);
            }
            return;
        }
        // Whether the remaining words fit depends only on the word index and the cursor, not on
        // how the earlier words were placed. That makes the pair a sufficient key for remembering
        // failures.
        if (cursor >= text_.size() || deadEnds_.contains({wordIndex, cursor})) {
            return;
        }
        const std::size_t alignmentsBefore = alignments_.size();
        const std::string& word = words_[wordIndex];
        // For the text "---" and the single word "--", this loop finds the word at 0 and again at
        // 1. Both leave nothing but a hyphen over, so there are two ways and the placement is
        // ambiguous.
        for (std::size_t searchStart = cursor; searchStart < text_.size();) {
            const std::size_t occurrence = text_.find(word, searchStart);
            // Once the gap holds a letter or number, so does the gap before every later occurrence.
            if (occurrence == std::string_view::npos ||
                containsLetterOrNumber(text_.substr(cursor, occurrence - cursor))) {
                break;
            }
            // ranges_ holds the path being tried. It is pushed before the recursion and popped
            // right after it, so the next occurrence starts from the same earlier words; a
            // complete path is copied into alignments_.
            ranges_.push_back(
                {static_cast<std::int64_t>(occurrence), static_cast<std::int64_t>(occurrence + word.size())});
            search(wordIndex + 1, occurrence + word.size());
            ranges_.pop_back();
            if (alignments_.size() >= enough) {
                return;
            }
            // Overlapping occurrences are tried too.
            searchStart = occurrence + platform::firstGrapheme(text_.substr(occurrence)).size();
        }
        // Nothing can be placed from here, however the search gets here again.
        if (alignments_.size() == alignmentsBefore) {
            deadEnds_.insert({wordIndex, cursor});
        }
    }

    std::string_view text_;
    const std::vector<std::string>& words_;
    std::vector<UTF8Range> ranges_;
    std::vector<std::vector<UTF8Range>> alignments_;
    // Without these, words that can be placed in many spots would make the search explore the same
    // failing tails again and again.
    std::set<std::pair<std::size_t, std::size_t>> deadEnds_;
};

bool isSafeLexicalBoundary(std::string_view character) {
    if (rescorer_characters::isLetter(character) || rescorer_characters::isNumber(character) ||
        isAmong(technicalPunctuation, character)) {
        return true;
    }
    // A math or currency symbol, possibly with combining marks: "+", "$", "€".
    bool sawSymbol = false;
    for (char32_t scalar : platform::codePoints(character)) {
        if (platform::isMark(scalar)) {
            continue;
        }
        const platform::GeneralCategory category = platform::generalCategory(scalar);
        if (category != platform::GeneralCategory::mathSymbol &&
            category != platform::GeneralCategory::currencySymbol) {
            return false;
        }
        sawSymbol = true;
    }
    // A character made up of marks alone has shown no symbol and is refused.
    return sawSymbol;
}

// Trims from both ends by moving the byte offsets along with the character indexes. For the text
// "\"Hello,\"" and the range 0..<8, the opening quote moves the start to 1, then the closing quote
// and the comma move the end to 7 and 6, leaving 1..<6.
std::optional<UTF8Range> lexicalUTF8Range(UTF8Range range, std::string_view text) {
    if (range.isEmpty()) {
        return std::nullopt;
    }
    const std::vector<std::string> characters =
        platform::graphemes(text.substr(static_cast<std::size_t>(range.lowerBound),
                                        static_cast<std::size_t>(range.upperBound - range.lowerBound)));
    // The characters kept are first..<last.
    std::size_t first = 0;
    std::size_t last = characters.size();
    // Only quotation marks are taken off the front, so ".env" keeps its dot, while a dot at the
    // end is trimmed as sentence punctuation.
    while (first < last && isAmong(leadingQuotationWrappers, characters[first])) {
        range.lowerBound += static_cast<std::int64_t>(characters[first].size());
        ++first;
    }
    if (first == last) {
        return std::nullopt;
    }
    // Wrappers and punctuation may alternate: "word.”" and "word”." both trim to "word".
    while (isAmong(trailingQuotationWrappers, characters[last - 1]) ||
           isAmong(trailingSentencePunctuation, characters[last - 1])) {
        // Nothing would remain after this character. Stopping here also keeps the index last - 1
        // from falling below first.
        if (last - 1 == first) {
            return std::nullopt;
        }
        range.upperBound -= static_cast<std::int64_t>(characters[last - 1].size());
        --last;
    }
    // Other characters at the ends are not trimmed but make the word absent: "(a)" gives nothing.
    if (!isSafeLexicalBoundary(characters[first]) || !isSafeLexicalBoundary(characters[last - 1])) {
        return std::nullopt;
    }
    return range;
}

} // namespace

std::optional<std::string_view> BaseWordAlignment::substring(std::string_view text, UTF8Range range) {
    const auto length = static_cast<std::int64_t>(text.size());
    // Checked before the casts to size_t below, where a negative offset would become a huge one.
    // An empty range inside the text passes.
    if (range.lowerBound < 0 || range.upperBound < range.lowerBound || range.upperBound > length) {
        return std::nullopt;
    }
    const std::vector<std::int64_t> boundaries = characterBoundaries(text);
    if (!std::ranges::binary_search(boundaries, range.lowerBound) ||
        !std::ranges::binary_search(boundaries, range.upperBound)) {
        return std::nullopt;
    }
    return text.substr(static_cast<std::size_t>(range.lowerBound),
                       static_cast<std::size_t>(range.upperBound - range.lowerBound));
}

std::vector<std::optional<UTF8Range>>
BaseWordAlignment::alignBaseWordsToUTF8Ranges(std::string_view baseText,
                                              const std::vector<std::string>& baseWords) {
    // Entries start out absent, so the early returns still give one entry per word.
    std::vector<std::optional<UTF8Range>> result(baseWords.size());
    // An empty word would be found at any position and could not be placed meaningfully.
    if (baseWords.empty() ||
        std::ranges::any_of(baseWords, [](const std::string& word) { return word.empty(); })) {
        return result;
    }
    const std::vector<std::vector<UTF8Range>> alignments = WordAlignmentSearch(baseText, baseWords).run();
    if (alignments.size() != 1) {
        return result;
    }
    // A word refused by the trimming becomes absent alone; the ranges of its neighbours stay.
    std::ranges::transform(alignments.front(), result.begin(),
                           [&](UTF8Range range) { return lexicalUTF8Range(range, baseText); });
    return result;
}

} // namespace sonqua
