/*
 * Goes through the transcript word by word, asks the candidate search for terms similar to the
 * word or to a span that starts at it, and filters them by length, tokens, text and similarity.
 * What passes goes to the evaluator, which compares it using the CTC log-probabilities and fills
 * `pending`. The pass itself carries nothing over from one start word to the next.
 */
#include "Sonqua/Vocabulary/WordCentricPass.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/RescorerWordRules.h"

namespace sonqua {

namespace {

// Least similarity of a match over two or more words, even where the term or the caller asks for
// less, before the stopword rules adjust it. One-word matches are not held to it.
constexpr float wordCentricSpanFloor = 0.55f;

} // namespace

// Only the address of the vocabulary is kept, so it must outlive the pass; a null trace switches
// off the logging.
WordCentricPass::WordCentricPass(const CustomVocabularyContext& vocabulary, CandidateSearch search,
                                 CtcMatchEvaluator evaluator, const AppLogger* trace)
    : vocabulary_(&vocabulary), search_(search), evaluator_(evaluator), trace_(trace) {}

void WordCentricPass::proposeCandidates(const std::vector<RescorerWordTiming>& wordTimings,
                                        const std::vector<std::string>& normalizedWords,
                                        const std::unordered_set<std::string>& vocabularyNormalizedSet,
                                        const Matrix& logProbs, double frameDuration, float cbw,
                                        double marginSeconds, float minSimilarity,
                                        std::vector<PendingReplacement>& pending,
                                        CandidateEvidenceCollector* candidateEvidence) const {
    const AppLogger* trace = trace_;
    const std::size_t wordCount = wordTimings.size();
    // The lowest minimum that the caller or a term asks for: a general 0.6 with term minimums of
    // 0.5 and 0.8 gives 0.5. The search gets it beside the general value; the threshold of the
    // single term is applied further down.
    float searchFloor = minSimilarity;
    for (const CustomVocabularyTerm& term : vocabulary_->terms) {
        searchFloor = std::min(searchFloor, term.minSimilarity().value_or(searchFloor));
    }

    for (std::size_t k = 0; k < wordCount; ++k) {
        const std::string& normalizedWord = normalizedWords[k];
        if (normalizedWord.empty()) {
            continue;
        }
        std::vector<std::string> following;
        // At most three words follow: for k = 5, j runs over 6, 7 and 8. A word that normalizes to
        // nothing ends the run, so no span reaches across it.
        for (std::size_t j = k + 1; j < std::min(wordCount, k + 4) && !normalizedWords[j].empty(); ++j) {
            following.push_back(normalizedWords[j]);
        }
        const std::vector<CandidateMatch> candidates =
            search_.findCandidateTermsForWord(normalizedWord, following, minSimilarity, searchFloor);
        if (candidates.empty()) {
            continue;
        }
        if (trace != nullptr) {
            std::string listed;
            for (std::size_t i = 0; i < std::min<std::size_t>(5, candidates.size()); ++i) {
                listed +=
                    fmt::format("{}{}(sim={:.2f}, span={})", i == 0 ? "" : ", ", candidates[i].term.text(),
                                candidates[i].similarity, candidates[i].spanLength);
            }
            trace->debug(
                fmt::format("  '{}' -> {} candidates: {}", wordTimings[k].word, candidates.size(), listed));
        }
        for (const CandidateMatch& match : candidates) {
            const CustomVocabularyTerm& term = match.term;
            // Length is counted in graphemes, not bytes. Without the max, a negative minTermLength
            // would become a huge unsigned number and rule out the terms.
            if (platform::graphemeCount(term.text()) <
                static_cast<std::size_t>(std::max(0, vocabulary_->minTermLength))) {
                continue;
            }
            // The CTC ids go first and the plain ids stand in only when there are none. A CTC list
            // that is present but empty is not replaced: the term is skipped.
            const std::optional<std::vector<int>>& tokens =
                term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
            if (!tokens || tokens->empty()) {
                continue;
            }
            const auto n = static_cast<std::size_t>(match.spanLength);
            // Spans come from the search over the words that follow, so they fit; checked all the same.
            if (n == 0 || k + n > wordCount) {
                continue;
            }
            std::string phrase = wordTimings[k].word;
            std::string normalizedPhrase = normalizedWord;
            const std::vector<std::string> spanWords(normalizedWords.begin() + static_cast<std::ptrdiff_t>(k),
                                                     normalizedWords.begin() +
                                                         static_cast<std::ptrdiff_t>(k + n));
            for (std::size_t i = k + 1; i < k + n; ++i) {
                phrase += ' ' + wordTimings[i].word;
                normalizedPhrase += ' ' + normalizedWords[i];
            }
            // The transcript already says the term, apart from what normalizing evens out, so
            // there is nothing to propose.
            if (normalizedPhrase == RescorerText::normalizeForSimilarity(term.text())) {
                continue;
            }
            // A phrase that is itself vocabulary stays with the term it belongs to, unless it is
            // one of the forms of this term.
            const std::vector<NormalizedForm> forms = RescorerText::buildNormalizedForms(term, *vocabulary_);
            if (vocabularyNormalizedSet.contains(normalizedPhrase) &&
                std::ranges::none_of(
                    forms, [&](const NormalizedForm& f) { return f.normalized == normalizedPhrase; })) {
                if (trace != nullptr) {
                    trace->debug(fmt::format("  Skipping '{}': phrase '{}' matches another vocab term",
                                             term.text(), phrase));
                }
                continue;
            }
            float threshold = term.minSimilarity().value_or(minSimilarity);
            // With a term minimum of 0.5, a two-word span needs 0.55 and a single word still 0.5;
            // a minimum of 0.7 stays as it is.
            if (threshold <= wordCentricSpanFloor && n >= 2) {
                threshold = wordCentricSpanFloor;
            }
            if (n == 1) {
                // The length rules come first because the stopword rules work with the threshold
                // they return. A single word takes only the skip decision from the stopword rules,
                // a span only the adjusted threshold.
                threshold = RescorerWordRules::checkLengthRatioRules(normalizedWord, term.text(),
                                                                     match.similarity, threshold, trace);
                if (RescorerWordRules::checkStopwordRules(normalizedWord, 1, spanWords, term.text(),
                                                          match.similarity, threshold, trace)
                        .shouldSkip) {
                    continue;
                }
            } else {
                threshold =
                    RescorerWordRules::checkStopwordRules(normalizedWord, static_cast<int>(n), spanWords,
                                                          term.text(), match.similarity, threshold, trace)
                        .adjustedMinSimilarity;
            }
            if (match.similarity < threshold) {
                continue;
            }
            std::vector<int> span(n);
            // The span holds word indices: k = 3 and n = 2 give 3 and 4.
            std::iota(span.begin(), span.end(), static_cast<int>(k));
            const CTCMatchCandidate candidate =
                CTCMatchCandidate::overWords(CandidateOrigin::wordCentric, phrase, term.text(), std::nullopt,
                                             *tokens, match.similarity, span, wordTimings);
            evaluator_.proposeCandidate(candidate, match.similarity, logProbs, frameDuration, cbw,
                                        marginSeconds, pending, candidateEvidence);
        }
    }
}

} // namespace sonqua
