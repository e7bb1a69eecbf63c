/*
 * Decides how strict the match must be before a short or common word gives way to a vocabulary
 * term. The length rule only returns a threshold and leaves the comparison to its caller, whereas
 * the stopword rule also says whether to skip the candidate. Both can raise the minimum similarity
 * they are given but never lower it. The stopword rule draws on two sets, the smaller derived from
 * the larger, so a word added to the main list counts in spans too unless it is also listed as
 * allowed there.
 */
#include "Sonqua/Vocabulary/RescorerWordRules.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

namespace sonqua {

namespace {

// Lookups are exact, so entries must be written in normalized, lower-case form. The array size
// must match the number of words: a size too large would leave empty entries, which would put the
// empty string into the set, and one too small does not compile.
constexpr std::array<std::string_view, 122> allStopwords{
    "a",      "an",      "the",   "some",  "any",  "no",   "every", "each",    "all",   "and",   "or",
    "but",    "so",      "if",    "then",  "than", "as",   "in",    "on",      "at",    "to",    "for",
    "of",     "with",    "by",    "from",  "up",   "down", "out",   "about",   "into",  "over",  "after",
    "before", "between", "under", "is",    "are",  "was",  "were",  "be",      "been",  "being", "am",
    "have",   "has",     "had",   "do",    "does", "did",  "will",  "would",   "can",   "could", "go",
    "goes",   "went",    "come",  "comes", "came", "get",  "got",   "take",    "took",  "make",  "made",
    "say",    "said",    "see",   "saw",   "know", "knew", "think", "thought", "i",     "you",   "he",
    "she",    "it",      "we",    "they",  "me",   "him",  "her",   "us",      "them",  "my",    "your",
    "his",    "its",     "our",   "their", "this", "that", "these", "those",   "who",   "what",  "which",
    "where",  "when",    "how",   "why",   "just", "also", "only",  "even",    "still", "now",   "here",
    "there",  "very",    "well",  "back",  "way",  "own",  "new",   "old",     "good",  "great", "first",
    "last"};

// The stopwords that a span of several words may hold without needing a close match: common verbs,
// adverbs and adjectives rather than function words.
constexpr std::array<std::string_view, 39> stopwordsAllowedInSpans{
    "go",   "goes", "went", "come", "comes", "came", "get",   "got",   "take",  "took",
    "make", "made", "say",  "said", "see",   "saw",  "know",  "knew",  "think", "thought",
    "just", "also", "only", "even", "still", "now",  "here",  "there", "very",  "well",
    "back", "way",  "own",  "new",  "old",   "good", "great", "first", "last"};

} // namespace

// The set is built on the first call and lives until the program ends, so callers may keep the
// reference. Initialization of a local static is thread-safe.
const std::unordered_set<std::string>& RescorerWordRules::stopwords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> all;
        for (std::string_view word : allStopwords) {
            all.emplace(word);
        }
        return all;
    }();
    return words;
}

const std::unordered_set<std::string>& RescorerWordRules::multiWordStopwords() {
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> kept;
        for (std::string_view word : allStopwords) {
            // "the" is kept, while "new" is left out, so "new york" does not ask for a closer
            // match. The result has 122 - 39 = 83 words, as every allowed word is also in the main
            // list.
            if (std::ranges::find(stopwordsAllowedInSpans, word) == stopwordsAllowedInSpans.end()) {
                kept.emplace(word);
            }
        }
        return kept;
    }();
    return words;
}

float RescorerWordRules::checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm,
                                               float currentSimilarity, float minSimilarity,
                                               const AppLogger* debugLogger) {
    const std::size_t wordLength = platform::graphemeCount(normalizedWord);
    const std::size_t termLength = platform::graphemeCount(vocabTerm);
    // A term without characters has no ratio, so the minimum stands and the division is avoided.
    if (termLength == 0) {
        return minSimilarity;
    }
    const float ratio = static_cast<float>(wordLength) / static_cast<float>(termLength);
    // Both conditions must hold for a raise. "cat" against "category" has a ratio of 3/8 and at
    // most 4 characters, so a minimum of 0.6 becomes 0.8. "data" against "datum" has 4/5 and keeps
    // 0.6, and a five-letter word keeps it however long the term is.
    if (ratio >= ContextBiasingConstants::lengthRatioThreshold ||
        wordLength > static_cast<std::size_t>(ContextBiasingConstants::shortWordMaxLength)) {
        return minSimilarity;
    }
    // A minimum already above the short-word value stays in force: 0.9 remains 0.9.
    const float threshold = std::max(minSimilarity, ContextBiasingConstants::shortWordSimilarity);
    // Traced only when the similarity had reached the old minimum, since otherwise the candidate
    // fails with or without the raise.
    if (debugLogger != nullptr && currentSimilarity >= minSimilarity) {
        debugLogger->debug(
            fmt::format("    [LENGTH] '{}' too short (ratio={:.2f}), raising threshold to {:.2f}",
                        normalizedWord, ratio, threshold));
    }
    return threshold;
}

StopwordRuleResult RescorerWordRules::checkStopwordRules(std::string_view normalizedWord, int spanLength,
                                                         const std::vector<std::string>& spanWords,
                                                         std::string_view vocabTerm, float currentSimilarity,
                                                         float minSimilarity, const AppLogger* debugLogger) {
    // A single word is judged only by the stopword set; its similarity is not looked at here, so
    // the caller must still compare it with the returned threshold. Longer spans are judged by
    // `spanWords`, and `normalizedWord` plays no part in them.
    if (spanLength <= 1) {
        const bool isStopword = stopwords().contains(std::string(normalizedWord));
        if (isStopword && debugLogger != nullptr) {
            debugLogger->debug(
                fmt::format("    [STOPWORD] '{}' is a stopword, skipping replacement with '{}'",
                            normalizedWord, vocabTerm));
        }
        return {.shouldSkip = isStopword, .adjustedMinSimilarity = minSimilarity};
    }
    float threshold = minSimilarity;
    // Each span word is looked up as it stands, so the words must already be normalized; "The"
    // would not match "the".
    if (std::ranges::any_of(spanWords,
                            [](const std::string& word) { return multiWordStopwords().contains(word); })) {
        threshold = std::max(minSimilarity, ContextBiasingConstants::stopwordSpanSimilarity);
        if (debugLogger != nullptr) {
            debugLogger->debug(
                fmt::format("    [STOPWORD] span '{}' contains stopword, raising threshold to {:.2f}",
                            fmt::join(spanWords, " "), threshold));
        }
    }
    // The comparison also applies to spans without a stopword, against the unchanged minimum. With
    // a minimum of 0.7 and a similarity of 0.8, "the cat" is skipped because its threshold rises
    // to 0.85, while "new york" passes at 0.7. A similarity equal to the threshold passes.
    return {.shouldSkip = currentSimilarity < threshold, .adjustedMinSimilarity = threshold};
}

} // namespace sonqua
