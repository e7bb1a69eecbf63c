#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Sonqua/Vocabulary/HalfOpenRange.h"

namespace sonqua {

class AppLogger;
class CustomVocabularyTerm;
struct CustomVocabularyContext;
struct TokenTiming;

// Replaces words of a recognized transcript with the user's vocabulary terms where the terms
// explain the audio better. This part holds its records and the operations that need no
// rescorer: the text layer under which words and terms compare, the word rules, the tuning
// record and the rescorer's own word timings.
//
// Text is compared in user-perceived characters (grapheme clusters) after root-locale full
// lower-casing, characters being equal when canonically equivalent.
class VocabularyRescorer {
public:
    // A byte range of UTF-8 text, on character boundaries.
    using UTF8Range = HalfOpenRange;

    // The normalized text of a term or one of its aliases.
    struct NormalizedForm {
        // Never empty.
        std::string normalized;
        // Pieces between single spaces.
        int wordCount = 0;
        // Absent for the term's own text; for an alias, the alias as the vocabulary writes it.
        std::optional<std::string> matchedAlias;

        friend bool operator==(const NormalizedForm&, const NormalizedForm&) = default;
    };

    // How the context-biasing weight adapts to the length of a term.
    class Config {
    public:
        // Throws std::invalid_argument when referenceTokenCount is below 1: the weight divides
        // by it.
        Config(bool useAdaptiveThresholds, int referenceTokenCount, int shortTermCbwTaperPivot,
               float shortTermCbwTaperExponent, float spotterRescueMinSimilarity,
               float spotterRescueMultiWordMinSimilarity, bool spotterRescueEnabled);

        // Off: adaptiveCbw is always the base weight.
        bool useAdaptiveThresholds() const { return useAdaptiveThresholds_; }
        // Token count above which the weight grows logarithmically.
        int referenceTokenCount() const { return referenceTokenCount_; }
        // Token count below which the weight is tapered; below 2 switches the taper off.
        int shortTermCbwTaperPivot() const { return shortTermCbwTaperPivot_; }
        float shortTermCbwTaperExponent() const { return shortTermCbwTaperExponent_; }
        // Least similarities of a one-word and of a multi-word spotter rescue.
        float spotterRescueMinSimilarity() const { return spotterRescueMinSimilarity_; }
        float spotterRescueMultiWordMinSimilarity() const { return spotterRescueMultiWordMinSimilarity_; }
        bool spotterRescueEnabled() const { return spotterRescueEnabled_; }

        // The weight for a term of `tokenCount` CTC tokens: tapered by (max(n, 1) / pivot) ^
        // exponent below an active pivot, grown by 30 % of the base per doubling beyond the
        // reference count, the base otherwise.
        float adaptiveCbw(float baseCbw, int tokenCount) const;

        // The package preset: adaptive, reference 3, the rest from the environment overrides of
        // ContextBiasingConstants, read once per process on first use.
        static const Config& defaultConfig();

        friend bool operator==(const Config&, const Config&) = default;

    private:
        bool useAdaptiveThresholds_;
        int referenceTokenCount_;
        int shortTermCbwTaperPivot_;
        float shortTermCbwTaperExponent_;
        float spotterRescueMinSimilarity_;
        float spotterRescueMultiWordMinSimilarity_;
        bool spotterRescueEnabled_;
    };

    // One word of the transcript as the rescorer sees it; not the recognizer's WordTiming.
    struct WordTiming {
        // Without the word-boundary mark and surrounding spaces or tabs.
        std::string word;
        // Seconds: start of the first token, end of the last.
        double startTime = 0;
        double endTime = 0;
        // Indices of the word's tokens in the list it was built from; absent when a skipped
        // token lies between two of them.
        std::optional<HalfOpenRange> tokenRange;

        friend bool operator==(const WordTiming&, const WordTiming&) = default;
    };

    struct NearestWord {
        std::size_t index = 0;
        // Seconds between the word's centre and the time asked about.
        double delta = 0;

        friend bool operator==(const NearestWord&, const NearestWord&) = default;
    };

    struct StopwordRuleResult {
        bool shouldSkip = false;
        float adjustedMinSimilarity = 0;

        friend bool operator==(const StopwordRuleResult&, const StopwordRuleResult&) = default;
    };

    // Text layer.

    // Lower-cased; letters, marks, numbers, "'" and "-" kept; runs of spaces, tabs and line feeds
    // become one space; everything else is dropped without separating its neighbours ("a.b" gives
    // "ab"). No space at either end. The result is in NFC, so equal normalized texts are equal
    // bytes.
    static std::string normalizeForSimilarity(std::string_view text);
    // 1 − edit distance ÷ the longer character count, of the lower-cased texts; 1 for two empty
    // texts.
    static float stringSimilarity(std::string_view first, std::string_view second);
    // The term's own form, then one per alias, leaving out empty ones and any that normalizes
    // like an earlier one.
    static std::vector<NormalizedForm> normalizedForms(std::string_view canonicalTerm,
                                                       const std::vector<std::string>& aliases);
    // The forms of a term with the aliases of every vocabulary term that differs from it only in
    // letter case, then its own.
    static std::vector<NormalizedForm> buildNormalizedForms(const CustomVocabularyTerm& term,
                                                            const CustomVocabularyContext& vocabulary);
    // Every non-empty normalized text and alias of the vocabulary.
    static std::unordered_set<std::string>
    buildVocabularyNormalizedSet(const CustomVocabularyContext& vocabulary);
    // The replacement with its first character upper-cased when the original word begins with an
    // upper-case character and the replacement with a lower-case one; otherwise unchanged.
    static std::string preserveCapitalization(std::string_view original, std::string_view replacement);
    // The text in `range`; nothing when the range is reversed, leaves the text or splits a
    // character.
    static std::optional<std::string_view> substring(std::string_view text, UTF8Range range);
    // Where each word lies in the text, without surrounding quotation marks and trailing sentence
    // punctuation; absent for a word whose trimmed range is empty or ends in an unsafe character.
    // Every entry is absent when the words cannot be placed in the text in exactly one way with
    // no letter or number of the text left over.
    static std::vector<std::optional<UTF8Range>>
    alignBaseWordsToUTF8Ranges(std::string_view baseText, const std::vector<std::string>& baseWords);

    // Word rules. Words compare as normalizeForSimilarity gives them.

    // 122 function words and very common words that are never replaced on their own.
    static const std::unordered_set<std::string>& stopwords();
    // The 83 of them that make a span of several words need a close match.
    static const std::unordered_set<std::string>& multiWordStopwords();

    // The threshold for a one-word span: raised to at least 0.8 for a word of at most 4
    // characters that is below three quarters of the term's length. With a debug logger, a raise
    // that matters (the similarity reached the given minimum) is traced at debug level.
    static float checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm,
                                       float currentSimilarity, float minSimilarity,
                                       const AppLogger* debugLogger = nullptr);
    // One word: skipped when it is a stopword. Several words: the threshold is raised to at least
    // 0.85 when one of them is a multi-word stopword, and the span is skipped when its similarity
    // stays below the threshold. With a debug logger, skips and raises are traced at debug level.
    static StopwordRuleResult checkStopwordRules(std::string_view normalizedWord, int spanLength,
                                                 const std::vector<std::string>& spanWords,
                                                 std::string_view vocabTerm, float currentSimilarity,
                                                 float minSimilarity, const AppLogger* debugLogger = nullptr);

    // Word timings.

    // Joins sub-word tokens into words: a token starting with the word-boundary mark or a space
    // starts a word, any other extends the current one; empty, "<blank>" and "<pad>" tokens are
    // skipped and break the word's token range.
    static std::vector<WordTiming> buildWordTimings(const std::vector<TokenTiming>& tokenTimings);
    // The word whose centre is nearest to `toCenter` seconds, the earlier one on a tie.
    static std::optional<NearestWord> nearestWord(const std::vector<WordTiming>& words, double toCenter);

private:
    static bool isSafeLexicalBoundary(std::string_view character);
    static std::optional<UTF8Range> lexicalUTF8Range(UTF8Range range, std::string_view text);
};

} // namespace sonqua
