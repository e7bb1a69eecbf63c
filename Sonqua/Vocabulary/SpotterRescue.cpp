/*
 * Turns keyword detections made directly on the frames into replacement candidates for the words
 * spoken at that time. Detections are handled from the highest score down; each is mapped to a
 * short run of words, passed through cheap text filters and a similarity floor, and what remains
 * goes to the evaluator, which may append to the pending list. The term's time decides where to
 * look, while the similarity floor still keeps out words that are too unlike it.
 */
#include "Sonqua/Vocabulary/SpotterRescue.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/RescorerWordRules.h"
#include "Sonqua/Vocabulary/VocabularyRescorerConfig.h"

namespace sonqua {

namespace {

constexpr float rescueMinSpotterScore = -10.0f;
constexpr double rescueFallbackRadius = 0.5;
// In words; a detection covering more is dropped, not shortened.
constexpr std::size_t rescueLongestSpan = 4;

} // namespace

// The references are kept as pointers, so their targets must outlive this object. `trace` may be
// null, which turns logging off.
SpotterRescue::SpotterRescue(const CtcKeywordSpotter& spotter, const CustomVocabularyContext& vocabulary,
                             const VocabularyRescorerConfig& config, CtcMatchEvaluator evaluator,
                             const AppLogger* trace)
    : spotter_(&spotter), vocabulary_(&vocabulary), config_(&config), evaluator_(evaluator), trace_(trace) {}

void SpotterRescue::collectSpotterAnchoredCandidates(
    const std::vector<RescorerWordTiming>& wordTimings, const Matrix& logProbs, double frameDuration,
    float cbw, double marginSeconds, const std::unordered_set<std::string>& vocabularyNormalizedSet,
    std::vector<PendingReplacement>& pendingReplacements,
    CandidateEvidenceCollector* candidateEvidence) const {
    std::vector<CtcKeywordSpotter::KeywordDetection> detections =
        spotter_->spotKeywordsFromLogProbs(logProbs, frameDuration, *vocabulary_, rescueMinSpotterScore)
            .detections;
    if (detections.empty()) {
        return;
    }
    // Best first, so that among detections of one term over one span the highest score is the one
    // that gets past `seen`. Equal scores keep the spotter's order.
    std::ranges::stable_sort(detections, [](const auto& a, const auto& b) { return a.score > b.score; });
    const AppLogger* trace = trace_;
    std::unordered_set<std::string> seen;
    for (const CtcKeywordSpotter::KeywordDetection& detection : detections) {
        const CustomVocabularyTerm& term = detection.term;
        // The clamp matters: a negative minimum cast to an unsigned type would become huge and
        // reject every term.
        if (platform::graphemeCount(term.text()) <
            static_cast<std::size_t>(std::max(0, vocabulary_->minTermLength))) {
            continue;
        }
        const std::vector<int> span =
            wordIndices(wordTimings, detection.startTime, detection.endTime, rescueFallbackRadius);
        if (span.empty() || span.size() > rescueLongestSpan) {
            continue;
        }
        // The span is a consecutive run, so its first index and length identify it. The key is
        // recorded before the filters below, so a repeat of a rejected pair is not examined again.
        if (!seen.insert(fmt::format("{}:{}:{}", term.textLowercased(), span.front(), span.size())).second) {
            continue;
        }
        std::string phrase;
        std::vector<std::string> spanWords;
        for (const int index : span) {
            const std::string& word = wordTimings[static_cast<std::size_t>(index)].word;
            phrase += phrase.empty() ? word : " " + word;
            spanWords.push_back(RescorerText::normalizeForSimilarity(word));
        }
        // The phrase is compared as a whole against the vocabulary, this term and its forms; words
        // that already read as one of them are not replaced.
        const std::string p = RescorerText::normalizeForSimilarity(phrase);
        const std::vector<NormalizedForm> forms = RescorerText::buildNormalizedForms(term, *vocabulary_);
        const bool readsAsVocabulary =
            vocabularyNormalizedSet.contains(p) || p == RescorerText::normalizeForSimilarity(term.text()) ||
            std::ranges::any_of(forms, [&](const NormalizedForm& form) { return form.normalized == p; });
        if (readsAsVocabulary) {
            continue;
        }
        // The CTC token ids take precedence over the general ones; without a non-empty list there
        // is nothing to score.
        const std::optional<std::vector<int>>& tokens =
            term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        if (!tokens || tokens->empty()) {
            continue;
        }
        const auto isStopword = [](const std::string& word) {
            return RescorerWordRules::stopwords().contains(word);
        };
        // A longer span is dropped only when all its words are stopwords; one other word is enough
        // to keep it.
        if (span.size() == 1 ? isStopword(spanWords.front()) : std::ranges::all_of(spanWords, isStopword)) {
            continue;
        }
        float best = 0;
        std::optional<std::string> alias;
        for (const NormalizedForm& form : forms) {
            // Strictly greater, so the first of equally similar forms supplies the alias. If no
            // form scores above 0, `best` stays 0 and no alias is set.
            if (const float similarity = RescorerText::stringSimilarity(p, form.normalized);
                similarity > best) {
                best = similarity;
                alias = form.matchedAlias;
            }
        }
        // The stricter bar wins: a term minimum of 0.7 with a configured 0.5 gives 0.7, while a
        // term minimum of 0.3 cannot lower the configured value.
        const float floor = std::max(term.minSimilarity().value_or(0.0f),
                                     span.size() == 1 ? config_->spotterRescueMinSimilarity()
                                                      : config_->spotterRescueMultiWordMinSimilarity());
        if (best < floor) {
            if (trace != nullptr) {
                trace->debug(fmt::format(
                    "  [SPOTTER-RESCUE] Skipping '{}' over '{}': similarity {:.2f} < floor {:.2f} "
                    "(span={})",
                    term.text(), phrase, best, floor, span.size()));
            }
            continue;
        }
        const CTCMatchCandidate candidate = CTCMatchCandidate::overWords(
            CandidateOrigin::spotterRescue, phrase, term.text(), alias, *tokens, best, span, wordTimings);
        // The evaluator reports through the list, so growth is how this method learns that the
        // candidate was accepted.
        const std::size_t before = pendingReplacements.size();
        evaluator_.proposeCandidate(candidate, best, logProbs, frameDuration, cbw, marginSeconds,
                                    pendingReplacements, candidateEvidence);
        if (pendingReplacements.size() > before && trace != nullptr) {
            trace->debug(fmt::format("  [SPOTTER-RESCUE] '{}' → '{}' spotter={:.2f}, sim={:.2f}", phrase,
                                     term.text(), detection.score, best));
        }
    }
}

std::vector<int> SpotterRescue::wordIndices(const std::vector<RescorerWordTiming>& words, double start,
                                            double end, double fallbackRadius) const {
    // Written as a negation so that a NaN bound is turned away along with an empty or reversed
    // interval.
    if (words.empty() || !(start < end)) {
        return {};
    }
    std::vector<int> overlapping;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i].endTime < start) {
            continue;
        }
        // Relies on words being in time order: after one that starts too late, no later word is
        // looked at.
        if (words[i].startTime > end) {
            break;
        }
        overlapping.push_back(static_cast<int>(i));
    }
    if (!overlapping.empty()) {
        // Candidates need consecutive indices, so overlapping words 2, 3, 5 are cut to 2, 3.
        std::vector<int> run{overlapping.front()};
        for (std::size_t i = 1; i < overlapping.size() && overlapping[i] == run.back() + 1; ++i) {
            run.push_back(overlapping[i]);
        }
        return run;
    }
    const std::optional<NearestWord> nearest = RescorerWordTimings::nearestWord(words, (start + end) * 0.5);
    if (!nearest) {
        return {};
    }
    const AppLogger* trace = trace_;
    const std::string& word = words[nearest->index].word;
    // The distance runs from centre to centre, not across the gap. For a detection at 2.0–2.4
    // (middle 2.2) and a radius of 0.5, a word at 1.6–1.9 is 0.45 away and taken; one at 1.4–1.9
    // is 0.55 away and skipped.
    if (nearest->delta <= fallbackRadius) {
        if (trace != nullptr) {
            trace->debug(
                fmt::format("  [SPOTTER-RESCUE] detection {:.2f}–{:.2f}s overlaps no word; using nearest "
                            "'{}' ({:.2f}s away)",
                            start, end, word, nearest->delta));
        }
        return {static_cast<int>(nearest->index)};
    }
    if (trace != nullptr) {
        trace->debug(
            fmt::format("  [SPOTTER-RESCUE] detection {:.2f}–{:.2f}s overlaps no word; nearest '{}' is "
                        "{:.2f}s away (> {:.2f}s), skipped",
                        start, end, word, nearest->delta, fallbackRadius));
    }
    return {};
}

} // namespace sonqua
