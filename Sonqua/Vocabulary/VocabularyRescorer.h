#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/StringUtils.h"
#include "Sonqua/Vocabulary/BKTree.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/HalfOpenRange.h"

namespace sonqua {

class CtcTokenizer;
struct TokenTiming;

// Replaces words of a recognized transcript with the user's vocabulary terms where the terms
// explain the audio better: a word, or a run of up to four words, that looks like a term is
// replaced when the term's constrained CTC score over the words' frames, raised by a
// context-biasing weight, beats the score of the words themselves. Winners that cover the same
// words are arbitrated and the text is rebuilt. Never throws: a comparison it cannot make leaves
// the words as they are.
//
// Text is compared in user-perceived characters (grapheme clusters) after root-locale full
// lower-casing, characters being equal when canonically equivalent.
//
// An immutable value made by create(); passes on one rescorer may run concurrently.
class VocabularyRescorer {
public:
    using Matrix = CtcKeywordSpotter::Matrix;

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

    // Which pass proposed a candidate.
    enum class CandidateOrigin { wordCentric, termCentricSingleWord, termCentricMultiWord, spotterRescue };

    // A span of transcript words and the term that might replace it.
    struct CTCMatchCandidate {
        CandidateOrigin origin = CandidateOrigin::wordCentric;
        // The span's words as recognized, joined by single spaces.
        std::string originalPhrase;
        std::string vocabTerm;
        // The alias whose form gave the similarity, when one did.
        std::optional<std::string> matchedAlias;
        std::vector<int> vocabTokens;
        float similarity = 0;
        int spanLength = 0;
        // Ascending and consecutive word indices.
        std::vector<int> spanIndices;
        // Recognizer token indices covered by the span.
        std::optional<HalfOpenRange> tokenRange;
        double spanStartTime = 0;
        double spanEndTime = 0;

        friend bool operator==(const CTCMatchCandidate&, const CTCMatchCandidate&) = default;
    };

    struct CTCMatchResult {
        bool shouldReplace = false;
        // Both scores were computed and finite.
        bool comparisonWasPerformed = false;
        // −∞ when not computed.
        float originalScore = 0;
        // The term's score plus the weight; its raw score when no comparison was made.
        float boostedVocabScore = 0;
        // Each absent when not computed or not finite.
        std::optional<float> rawVocabularyCTCScore;
        std::optional<float> rawOriginalCTCScore;
        std::optional<float> effectiveBoost;
        std::string replacement;
        std::string reason;

        friend bool operator==(const CTCMatchResult&, const CTCMatchResult&) = default;
    };

    enum class LegacyApplicationOutcome {
        applied,
        rejectedByComparison,
        unavailableEvidence,
        supersededByOverlap
    };

    // What became of one compared candidate.
    struct CandidateEvidence {
        // Position in the collector's candidates.
        int candidateID = 0;
        CandidateOrigin origin = CandidateOrigin::wordCentric;
        std::string basePhrase;
        std::string canonicalTerm;
        std::optional<std::string> matchedAlias;
        float similarity = 0;
        std::optional<float> rawVocabularyCTCScore;
        std::optional<float> rawOriginalCTCScore;
        std::optional<float> effectiveBoost;
        // First span index up to one past the last; 0..0 for an empty or broken span.
        HalfOpenRange wordRange;
        std::optional<HalfOpenRange> tokenRange;
        // Where the span lies in the base text, when that could be confirmed.
        std::optional<UTF8Range> baseTextUTF8Range;
        std::optional<double> startTime;
        std::optional<double> endTime;
        // Compared, and the term won.
        bool comparisonPassed = false;
        LegacyApplicationOutcome legacyOutcome = LegacyApplicationOutcome::unavailableEvidence;
        std::string reason;

        friend bool operator==(const CandidateEvidence&, const CandidateEvidence&) = default;
    };

    // Grows by one entry per candidate compared, in proposal order.
    struct CandidateEvidenceCollector {
        std::string baseText;
        std::vector<std::string> baseWords;
        std::vector<std::optional<UTF8Range>> baseWordUTF8Ranges;
        std::vector<CandidateEvidence> candidates;

        friend bool operator==(const CandidateEvidenceCollector&,
                               const CandidateEvidenceCollector&) = default;
    };

    struct CandidateEvidenceOutput {
        std::string baseText;
        std::vector<std::string> baseWords;
        std::vector<CandidateEvidence> candidates;

        friend bool operator==(const CandidateEvidenceOutput&, const CandidateEvidenceOutput&) = default;
    };

    // A candidate that won its comparison.
    struct PendingReplacement {
        // Absent when no evidence is collected.
        std::optional<int> candidateID;
        CTCMatchCandidate candidate;
        CTCMatchResult result;
        float similarity = 0;

        friend bool operator==(const PendingReplacement&, const PendingReplacement&) = default;
    };

    struct ReplacementArbitration {
        // In arbitration order.
        std::vector<PendingReplacement> accepted;
        // Refused because a word of their span was already taken.
        std::set<int> rejectedCandidateIDs;

        friend bool operator==(const ReplacementArbitration&, const ReplacementArbitration&) = default;
    };

    // An applied replacement.
    struct RescoringResult {
        // All words of the span.
        std::string originalWord;
        float originalScore = 0;
        std::optional<std::string> replacementWord;
        std::optional<float> replacementScore;
        bool shouldReplace = false;
        std::string reason;

        friend bool operator==(const RescoringResult&, const RescoringResult&) = default;
    };

    struct RescoreOutput {
        std::string text;
        std::vector<RescoringResult> replacements;
        // replacements is not empty.
        bool wasModified = false;
        std::vector<std::string> detectedTerms;

        friend bool operator==(const RescoreOutput&, const RescoreOutput&) = default;
    };

    // A term the candidate search found for a word.
    struct CandidateMatch {
        CustomVocabularyTerm term;
        float similarity = 0;
        // Transcript words covered from the queried word on: 1, 2 or 3 (or up to 4 for a phrase).
        int spanLength = 1;

        friend bool operator==(const CandidateMatch&, const CandidateMatch&) = default;
    };

    // A transcript word during a pass; emptied when it was merged into a replacement before it.
    struct ModifiedWord {
        std::string word;
        double startTime = 0;
        double endTime = 0;

        friend bool operator==(const ModifiedWord&, const ModifiedWord&) = default;
    };

    // Loads the CTC tokenizer from `ctcModelDirectory`, or from the default CTC model folder when
    // none is given, and makes a rescorer that runs the term-centric pass. Throws the tokenizer's
    // errors unchanged.
    static VocabularyRescorer create(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                                     Config config,
                                     const std::optional<std::filesystem::path>& ctcModelDirectory);

    const CtcKeywordSpotter& spotter() const { return spotter_; }
    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const std::shared_ptr<const CtcTokenizer>& ctcTokenizer() const { return ctcTokenizer_; }
    const Config& config() const { return config_; }
    bool debugMode() const { return debugMode_; }
    bool useBKTree() const { return useBKTree_; }
    const std::optional<BKTree>& bkTree() const { return bkTree_; }
    int bkTreeMaxDistance() const { return bkTreeMaxDistance_; }

    // Copies for diagnostics and tuning: with the debug trace on or off; with the word-centric pass
    // and a BK-tree over the vocabulary's terms, or without.
    VocabularyRescorer withDebugMode(bool on) const;
    VocabularyRescorer withBKTree(bool on) const;

    // Entry points: word timings from the token timings, then one pass (word-centric with the
    // BK-tree switch on, term-centric otherwise).
    RescoreOutput ctcTokenRescore(const std::string& transcript, const std::vector<TokenTiming>& tokenTimings,
                                  const Matrix& logProbs, double frameDuration, float cbw,
                                  double marginSeconds, float minSimilarity) const;
    // The same pass, returning the evidence of every candidate compared.
    CandidateEvidenceOutput ctcTokenEvaluateCandidates(const std::string& transcript,
                                                       const std::vector<TokenTiming>& tokenTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds,
                                                       float minSimilarity) const;

    // The passes on words already built; `candidateEvidence` may be null.
    RescoreOutput rescoreWithConstrainedCTCTermCentric(const std::string& transcript,
                                                       const std::vector<WordTiming>& wordTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       CandidateEvidenceCollector* candidateEvidence) const;
    RescoreOutput rescoreWithConstrainedCTCWordCentric(const std::string& transcript,
                                                       const std::vector<WordTiming>& wordTimings,
                                                       const Matrix& logProbs, double frameDuration,
                                                       float cbw, double marginSeconds, float minSimilarity,
                                                       CandidateEvidenceCollector* candidateEvidence) const;

    // Match evaluation.

    // Compares the term's tokens with the recognized phrase's over the span's frames and a margin.
    // Fails closed: without a tokenizer, an encoding of the phrase, usable frame indices or two
    // finite scores nothing is replaced.
    CTCMatchResult evaluateCTCMatch(const CTCMatchCandidate& candidate, const Matrix& logProbs,
                                    double frameDuration, float cbw, double marginSeconds) const;
    // The token range of consecutive words whose ranges adjoin; nothing otherwise.
    static std::optional<HalfOpenRange> tokenRange(const std::vector<int>& wordIndices,
                                                   const std::vector<WordTiming>& wordTimings);
    // Appends one entry and returns its id; nothing without a collector.
    static std::optional<int> recordCandidateEvidence(const CTCMatchCandidate& candidate,
                                                      const CTCMatchResult& result,
                                                      CandidateEvidenceCollector* candidateEvidence);
    // A reason quoting numbers is replaced by one without them when the numbers are missing.
    static std::string nonNumericComparisonReason(const std::string& legacyReason,
                                                  bool comparisonWasPerformed, bool comparisonPassed);
    // Winners that were not applied become supersededByOverlap.
    static void reconcileLegacyOutcomes(std::vector<CandidateEvidence>& candidates,
                                        const std::set<int>& appliedCandidateIDs);

    // Arbitration: by similarity bucket of 0.05, then the shorter span (or, for equal spans, the
    // higher similarity), then proposal order; a candidate touching an occupied word is refused.
    static ReplacementArbitration arbitratePendingReplacements(const std::vector<PendingReplacement>& pending,
                                                               std::set<int> occupiedIndices);
    // Applies the accepted replacements to the words and rebuilds the text.
    RescoreOutput finalizeReplacements(const std::vector<PendingReplacement>& pending,
                                       std::vector<ModifiedWord>& modifiedWords,
                                       std::set<int>& replacedIndices,
                                       std::vector<RescoringResult>& replacements,
                                       CandidateEvidenceCollector* candidateEvidence) const;

    // Spotter rescue: terms the spotter finds in the frames become candidates for the words under
    // them, however little those words look like the term.
    void collectSpotterAnchoredCandidates(const std::vector<WordTiming>& wordTimings, const Matrix& logProbs,
                                          double frameDuration, float cbw, double marginSeconds,
                                          const std::unordered_set<std::string>& vocabularyNormalizedSet,
                                          std::vector<PendingReplacement>& pendingReplacements,
                                          CandidateEvidenceCollector* candidateEvidence) const;
    // The leading run of consecutive words overlapping [start, end); without overlap the word
    // nearest to the middle when within `fallbackRadius` seconds.
    std::vector<int> wordIndices(const std::vector<WordTiming>& words, double start, double end,
                                 double fallbackRadius) const;

    // Candidate search: the terms a normalized word (with up to three words after it) may stand
    // for, best first.
    std::vector<CandidateMatch> findCandidateTermsForWord(const std::string& normalizedWord,
                                                          const std::vector<std::string>& adjacentNormalized,
                                                          float minSimilarity,
                                                          std::optional<float> searchFloor) const;
    // The BK-tree search radius for a query of `length` characters: the tolerance times 3 below 4
    // characters, times the length otherwise, truncated and capped.
    static int bkSearchRadius(std::size_t length, float tolerance, int cap);

    // Text layer.

    // Lower-cased; letters, marks, numbers, "'" and "-" kept; runs of spaces, tabs and line feeds
    // become one space; everything else is dropped without separating its neighbours ("a.b" gives
    // "ab"). No space at either end. The result is in NFC, so equal normalized texts are equal
    // bytes.
    static std::string normalizeForSimilarity(std::string_view text);
    // 1 − edit distance ÷ the longer character count, of the lower-cased texts; 1 for two empty
    // texts.
    static float stringSimilarity(std::string_view first, std::string_view second);
    // The same for texts prepared once by similarityText, for a pass comparing each with many.
    static float stringSimilarity(const StringUtils::CanonicalText& first,
                                  const StringUtils::CanonicalText& second);
    static StringUtils::CanonicalText similarityText(std::string_view text);
    // The term's own form, then one per alias, leaving out empty ones and any that normalizes
    // like an earlier one.
    static std::vector<NormalizedForm> normalizedForms(std::string_view canonicalTerm,
                                                       const std::vector<std::string>& aliases);
    // The forms of a term with the aliases of every vocabulary term that differs from it only in
    // letter case, then its own.
    std::vector<NormalizedForm> buildNormalizedForms(const CustomVocabularyTerm& term) const;
    // Every non-empty normalized text and alias of the vocabulary.
    std::unordered_set<std::string> buildVocabularyNormalizedSet() const;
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
    VocabularyRescorer(CtcKeywordSpotter spotter, CustomVocabularyContext vocabulary,
                       std::shared_ptr<const CtcTokenizer> ctcTokenizer, Config config);

    static bool isSafeLexicalBoundary(std::string_view character);
    static std::optional<UTF8Range> lexicalUTF8Range(UTF8Range range, std::string_view text);

    // The debug logger when the trace is on.
    const AppLogger* traceLogger() const { return debugMode_ ? &logger_ : nullptr; }
    // Evaluates a candidate, records its evidence and keeps it when it won.
    void proposeCandidate(const CTCMatchCandidate& candidate, float similarity, const Matrix& logProbs,
                          double frameDuration, float cbw, double marginSeconds,
                          std::vector<PendingReplacement>& pending,
                          CandidateEvidenceCollector* candidateEvidence) const;
    void traceStart(bool wordCentric, std::size_t wordCount, const Matrix& logProbs, double frameDuration,
                    float cbw, double marginSeconds, float minSimilarity) const;
    // What both passes start from: the words as they stand, and their forms for comparison.
    static std::vector<ModifiedWord> unmodifiedWords(const std::vector<WordTiming>& wordTimings);
    static std::vector<std::string> normalizedWords(const std::vector<WordTiming>& wordTimings);

    AppLogger logger_;
    CtcKeywordSpotter spotter_;
    CustomVocabularyContext vocabulary_;
    // Always present after create.
    std::shared_ptr<const CtcTokenizer> ctcTokenizer_;
    bool debugMode_ = false;
    bool useBKTree_ = false;
    std::optional<BKTree> bkTree_;
    int bkTreeMaxDistance_ = 3;
    Config config_;
};

} // namespace sonqua
