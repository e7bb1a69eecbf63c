/*
 * Maintains a confirmed and a volatile text as windows are decoded. When a later window decodes
 * tokens again, removeTrailing takes their old text off the end before add brings in the new one;
 * renderedLastWord supplies the displayed form of a window's last word, which can differ from the
 * raw tokens after rescoring. Joining goes through appendingVolatile, so an empty part adds no
 * stray space.
 */
#include "Sonqua/ASR/Streaming/SlidingWindow/SlidingWindowTranscript.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua {

namespace {

std::vector<std::string> spaceSeparatedWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // Without a further space, `end` is the text's size and the next start lies past it, which
    // ends the loop. Empty pieces are skipped, so "a  b" gives "a" and "b".
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Lower-cased, without punctuation and whitespace at either end.
std::string normalizedWord(const std::string& word) {
    std::vector<char32_t> codePoints = platform::codePoints(platform::lowercased(word));
    // Only the ends are trimmed: "Don't," becomes "don't", and a word of punctuation alone becomes
    // empty.
    const auto trimmed = [](char32_t c) { return platform::isPunctuation(c) || platform::isWhitespace(c); };
    std::size_t first = 0;
    std::size_t last = codePoints.size();
    while (first < last && trimmed(codePoints[first])) {
        ++first;
    }
    while (last > first && trimmed(codePoints[last - 1])) {
        --last;
    }
    std::string result;
    for (std::size_t i = first; i < last; ++i) {
        platform::appendUtf8(result, codePoints[i]);
    }
    return result;
}

// Cuts `word` off `text` when it is all of it, or its end after a space; characters are compared
// as graphemes, so a word never ends inside a character.
bool cutTrailingWord(std::string& text, const std::string& word) {
    if (text == word) {
        text.clear();
        return true;
    }
    const std::vector<std::string> characters = platform::graphemes(text);
    // The leading space makes the match a whole word: "art" is not cut off "smart", while cutting
    // "home" off "go home" leaves "go".
    const std::vector<std::string> suffix = platform::graphemes(" " + word);
    // The size test comes first, as it keeps the iterator arithmetic after it within `characters`.
    if (suffix.size() > characters.size() ||
        !std::equal(suffix.begin(), suffix.end(),
                    characters.end() - static_cast<std::ptrdiff_t>(suffix.size()))) {
        return false;
    }
    std::string kept;
    for (std::size_t i = 0; i + suffix.size() < characters.size(); ++i) {
        kept += characters[i];
    }
    text = std::move(kept);
    return true;
}

} // namespace

bool SlidingWindowTranscript::removeTrailing(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        // The second call runs only when the first cut nothing, so a candidate is taken from one
        // text at most. A candidate is tried on both texts before the next one gets its turn.
        if (cutTrailingWord(volatile_, candidate) || cutTrailingWord(confirmed_, candidate)) {
            return true;
        }
    }
    return false;
}

void SlidingWindowTranscript::add(const std::string& windowText, bool confirmed) {
    if (!confirmed) {
        volatile_ = appendingVolatile(volatile_, windowText);
        return;
    }
    if (!volatile_.empty()) {
        // Promotion must come before the assignment below, which overwrites the volatile text.
        // With "a" volatile, adding a confirmed "b" leaves "a" confirmed and "b" volatile.
        confirmed_ = appendingVolatile(confirmed_, volatile_);
    }
    volatile_ = windowText;
}

std::string SlidingWindowTranscript::joined() const {
    return appendingVolatile(confirmed_, volatile_);
}

void SlidingWindowTranscript::reset() {
    confirmed_.clear();
    volatile_.clear();
}

std::string SlidingWindowTranscript::appendingVolatile(const std::string& first, const std::string& second) {
    if (first.empty()) {
        return second;
    }
    if (second.empty()) {
        return first;
    }
    return first + " " + second;
}

std::optional<std::string>
SlidingWindowTranscript::renderedLastWord(const std::string& rawText, const std::string& renderedText,
                                          const std::vector<RescoringResult>& replacements) {
    const std::vector<std::string> rawWords = spaceSeparatedWords(rawText);
    if (rawWords.empty()) {
        return std::nullopt;
    }
    const std::string lastRaw = normalizedWord(rawWords.back());
    // Searched from the back, so that when the same word was replaced several times the latest
    // replacement counts.
    for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
        if (replacement->shouldReplace && normalizedWord(replacement->originalWord) == lastRaw) {
            if (replacement->replacementWord && !replacement->replacementWord->empty()) {
                return replacement->replacementWord;
            }
            // An applied replacement without text ends the search; the rendered text decides then.
            break;
        }
    }
    const std::vector<std::string> renderedWords = spaceSeparatedWords(renderedText);
    if (renderedWords.empty()) {
        return std::nullopt;
    }
    return renderedWords.back();
}

} // namespace sonqua
