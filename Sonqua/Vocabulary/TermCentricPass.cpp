/*
 * Walks the vocabulary and, for each usable term, slides over the transcript looking for words
 * similar to one of its forms. Multi-word forms are compared with windows of two to four words;
 * single-word forms are compared with one word, or with two or three neighbours glued together, as
 * when one term was heard in pieces. Matches that reach their threshold become candidates and go
 * to the evaluator, which may add to the pending list. Comparison texts are prepared ahead or
 * cached, because the same words are compared again for every term.
 */
#include "Sonqua/Vocabulary/TermCentricPass.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/RescorerWordRules.h"

namespace sonqua {

namespace {

using TermCentricForm = NormalizedForm;

// Lowest similarity accepted for a match over several words. A stricter minimum still applies, and
// matches on one word do not use this floor.
constexpr float termCentricSpanFloor = 0.55f;

// Needs `first + count` to stay within `words`; there is no check here.
std::string termCentricJoined(const std::vector<RescorerWordTiming>& words, std::size_t first,
                              std::size_t count) {
    std::string phrase;
    for (std::size_t i = first; i < first + count; ++i) {
        if (i > first) {
            phrase += ' ';
        }
        phrase += words[i].word;
    }
    return phrase;
}

// The run of indices a candidate expects: first 3 and count 2 give 3, 4.
std::vector<int> termCentricSpan(std::size_t first, std::size_t count) {
    std::vector<int> span(count);
    std::iota(span.begin(), span.end(), static_cast<int>(first));
    return span;
}

// Similarity 0 with no alias also stands for "no form matched".
struct TermCentricBest {
    float similarity = 0;
    std::optional<std::string> alias;
};

// The first form with the highest similarity to `text` among those `accepts` lets through.
// A term's forms, each with its text prepared once for the similarities of the pass.
struct TermCentricForms {
    // A reference, so the list must outlive this object. `texts[i]` belongs to `forms[i]`, and the
    // loops below index both with the same number.
    const std::vector<TermCentricForm>& forms;
    std::vector<StringUtils::CanonicalText> texts;

    explicit TermCentricForms(const std::vector<TermCentricForm>& all) : forms(all) {
        texts.reserve(forms.size());
        for (const TermCentricForm& form : forms) {
            texts.push_back(RescorerText::similarityText(form.normalized));
        }
    }
};

// The first form with the highest similarity to `text` among those `accepts` lets through.
template <typename Accepts>
TermCentricBest termCentricBestForm(const StringUtils::CanonicalText& text, const TermCentricForms& prepared,
                                    Accepts accepts) {
    TermCentricBest best;
    for (std::size_t i = 0; i < prepared.forms.size(); ++i) {
        const TermCentricForm& form = prepared.forms[i];
        if (!accepts(form)) {
            continue;
        }
        // Strictly greater keeps the earlier form on a tie and never picks a form with similarity
        // 0.
        if (const float similarity = RescorerText::stringSimilarity(text, prepared.texts[i]);
            similarity > best.similarity) {
            best = {.similarity = similarity, .alias = form.matchedAlias};
        }
    }
    return best;
}

// Answers whether a word on its own is already close enough to a single-word form. It stops at the
// first such form, as the best score is not needed.
bool termCentricSingleFormReaches(const StringUtils::CanonicalText& word, const TermCentricForms& prepared,
                                  float similarity) {
    for (std::size_t i = 0; i < prepared.forms.size(); ++i) {
        if (prepared.forms[i].wordCount == 1 &&
            RescorerText::stringSimilarity(word, prepared.texts[i]) >= similarity) {
            return true;
        }
    }
    return false;
}

// The pass's words as the similarities compare them, each prepared once, and the compounds of two
// and three neighbours prepared the first time a term asks for them.
class TermCentricWords {
public:
    // Keeps a reference to `normalized`, which must stay alive and unchanged while compounds are
    // still being made from it. The compound slots start empty, one per word.
    explicit TermCentricWords(const std::vector<std::string>& normalized)
        : normalized_(normalized), twos_(normalized.size()), threes_(normalized.size()) {
        words_.reserve(normalized.size());
        for (const std::string& word : normalized) {
            words_.push_back(RescorerText::similarityText(word));
        }
    }

    const StringUtils::CanonicalText& word(std::size_t k) const { return words_[k]; }
    // Joined without a space, so "data" and "base" compare as "database". The caller must make
    // sure word `k + 1` exists. The slot depends on the words alone, so later terms reuse it.
    const StringUtils::CanonicalText& two(std::size_t k) {
        if (!twos_[k]) {
            twos_[k].emplace(RescorerText::similarityText(normalized_[k] + normalized_[k + 1]));
        }
        return *twos_[k];
    }
    // As for two words, but word `k + 2` must exist as well.
    const StringUtils::CanonicalText& three(std::size_t k) {
        if (!threes_[k]) {
            threes_[k].emplace(
                RescorerText::similarityText(normalized_[k] + normalized_[k + 1] + normalized_[k + 2]));
        }
        return *threes_[k];
    }

private:
    const std::vector<std::string>& normalized_;
    std::vector<StringUtils::CanonicalText> words_;
    std::vector<std::optional<StringUtils::CanonicalText>> twos_;
    std::vector<std::optional<StringUtils::CanonicalText>> threes_;
};

} // namespace

TermCentricPass::TermCentricPass(const CustomVocabularyContext& vocabulary, CtcMatchEvaluator evaluator,
                                 const AppLogger* trace)
    : vocabulary_(&vocabulary), evaluator_(evaluator), trace_(trace) {}

// `normalizedWords` must run parallel to `wordTimings`: both are read with the same word index.
void TermCentricPass::proposeCandidates(const std::vector<RescorerWordTiming>& wordTimings,
                                        const std::vector<std::string>& normalizedWords,
                                        const std::unordered_set<std::string>& vocabularyNormalizedSet,
                                        const Matrix& logProbs, double frameDuration, float cbw,
                                        double marginSeconds, float minSimilarity,
                                        std::vector<PendingReplacement>& pending,
                                        CandidateEvidenceCollector* candidateEvidence) const {
    const AppLogger* trace = trace_;
    const std::size_t wordCount = wordTimings.size();
    // Made once outside the term loop so that its cached compounds serve all terms.
    TermCentricWords preparedWords(normalizedWords);

    for (const CustomVocabularyTerm& term : vocabulary_->terms) {
        const std::size_t termLength = platform::graphemeCount(term.text());
        if (termLength < static_cast<std::size_t>(std::max(0, vocabulary_->minTermLength))) {
            if (trace != nullptr) {
                trace->debug(fmt::format("  Skipping '{}': too short ({} < {} chars)", term.text(),
                                         termLength, vocabulary_->minTermLength));
            }
            continue;
        }
        // A term's own minimum replaces the general one, whether it is higher or lower.
        const float minSim = term.minSimilarity().value_or(minSimilarity);
        const std::optional<std::vector<int>>& tokens =
            term.ctcTokenIds() ? term.ctcTokenIds() : term.tokenIds();
        // Checked before the forms are built, since a term without tokens cannot be proposed.
        if (!tokens || tokens->empty()) {
            continue;
        }
        const std::vector<TermCentricForm> forms = RescorerText::buildNormalizedForms(term, *vocabulary_);
        if (forms.empty()) {
            continue;
        }
        const TermCentricForms preparedForms(forms);
        const std::string normTerm = RescorerText::normalizeForSimilarity(term.text());
        std::unordered_set<std::string> formSet;
        for (const TermCentricForm& form : forms) {
            formSet.insert(form.normalized);
        }
        // The vocabulary set also holds other terms' texts, so a hit counts as another term only
        // when it is not among this term's forms. Such words are left for the term they already
        // spell.
        const auto readsAsAnotherTerm = [&](const std::string& text) {
            return vocabularyNormalizedSet.contains(text) && !formSet.contains(text);
        };
        // Both searches below end here, so the phrase, the indices and the times of a candidate
        // come from the same `first` and `count`.
        const auto propose = [&](CandidateOrigin origin, std::size_t first, std::size_t count,
                                 const TermCentricBest& best) {
            const CTCMatchCandidate candidate = CTCMatchCandidate::overWords(
                origin, termCentricJoined(wordTimings, first, count), term.text(), best.alias, *tokens,
                best.similarity, termCentricSpan(first, count), wordTimings);
            evaluator_.proposeCandidate(candidate, best.similarity, logProbs, frameDuration, cbw,
                                        marginSeconds, pending, candidateEvidence);
        };

        // Multi-word windows.
        int smallest = 0;
        int largest = 0;
        // Finds the shortest and longest multi-word form. `smallest` stays 0 when there is none,
        // which skips the window search.
        for (const TermCentricForm& form : forms) {
            if (form.wordCount >= 2) {
                smallest = smallest == 0 ? form.wordCount : std::min(smallest, form.wordCount);
                largest = std::max(largest, form.wordCount);
            }
        }
        if (smallest >= 2 && smallest < 5) {
            // Windows may be one word longer than the longest form, leaving room for a term word
            // heard as two. With forms of two words the lengths tried are 2 and 3; with a
            // three-word form as well they are 2 to 4. A transcript shorter than the window ends
            // the loop at once.
            const int longest = std::min({4, largest + 1, static_cast<int>(wordCount)});
            for (int n = std::max(2, smallest); n <= longest; ++n) {
                const auto length = static_cast<std::size_t>(n);
                // Written as a sum, since `wordCount - length` could wrap around in unsigned
                // arithmetic.
                for (std::size_t s = 0; s + length <= wordCount; ++s) {
                    const std::string phrase = termCentricJoined(wordTimings, s, length);
                    const std::string p = RescorerText::normalizeForSimilarity(phrase);
                    // Nothing to compare, or already the term itself.
                    if (p.empty() || p == normTerm) {
                        continue;
                    }
                    const TermCentricBest best =
                        termCentricBestForm(RescorerText::similarityText(p), preparedForms,
                                            [](const TermCentricForm& form) { return form.wordCount >= 2; });
                    if (readsAsAnotherTerm(p)) {
                        if (trace != nullptr) {
                            trace->debug(
                                fmt::format("  [MULTI] Skipping '{}': phrase '{}' matches another vocab term",
                                            term.text(), phrase));
                        }
                        continue;
                    }
                    // In effect the larger of the two values: a minimum of 0.5 is raised to 0.55,
                    // while 0.7 stays 0.7.
                    const float threshold = minSim <= termCentricSpanFloor ? termCentricSpanFloor : minSim;
                    if (best.similarity < threshold) {
                        continue;
                    }
                    propose(CandidateOrigin::termCentricMultiWord, s, length, best);
                }
            }
        }

        // Single words and compounds.
        if (std::ranges::none_of(forms, [](const TermCentricForm& form) { return form.wordCount == 1; })) {
            continue;
        }
        const auto single = [](const TermCentricForm& form) { return form.wordCount == 1; };
        for (std::size_t k = 0; k < wordCount; ++k) {
            const std::string& w0 = normalizedWords[k];
            if (w0.empty() || w0 == normTerm) {
                continue;
            }
            if (readsAsAnotherTerm(w0)) {
                if (trace != nullptr) {
                    trace->debug(fmt::format("  Skipping '{}': word '{}' matches another vocab term",
                                             term.text(), wordTimings[k].word));
                }
                continue;
            }
            // The single word sets the score that any compound has to beat.
            TermCentricBest best = termCentricBestForm(preparedWords.word(k), preparedForms, single);
            std::size_t span = 1;
            // Null marks the end of the transcript and guards the access to `k + 1` and `k + 2` in
            // the compound texts.
            const std::string* w1 = k + 1 < wordCount ? &normalizedWords[k + 1] : nullptr;
            const std::string* w2 = k + 2 < wordCount ? &normalizedWords[k + 2] : nullptr;
            // A next word that already reads as the term on its own is no part of a compound.
            if (w1 != nullptr && !w1->empty() && termLength >= 4 &&
                !termCentricSingleFormReaches(preparedWords.word(k + 1), preparedForms, 0.9f)) {
                for (std::size_t f = 0; f < forms.size(); ++f) {
                    const TermCentricForm& form = forms[f];
                    if (form.wordCount != 1) {
                        continue;
                    }
                    // `span` changes only when the compound is strictly better, so on a tie the
                    // shorter match stays and the neighbour is not drawn in.
                    if (const float similarity =
                            RescorerText::stringSimilarity(preparedWords.two(k), preparedForms.texts[f]);
                        similarity > best.similarity) {
                        best = {.similarity = similarity, .alias = form.matchedAlias};
                        span = 2;
                    }
                }
                // Nested on purpose within the two-word case: if the next word is empty or reads
                // as the term itself, a compound reaching across it is not tried either. Three
                // pieces also need a term of at least 8 characters, against 4 for two.
                if (w2 != nullptr && !w2->empty() && termLength >= 8 &&
                    !termCentricSingleFormReaches(preparedWords.word(k + 2), preparedForms, 0.9f)) {
                    for (std::size_t f = 0; f < forms.size(); ++f) {
                        const TermCentricForm& form = forms[f];
                        if (form.wordCount != 1) {
                            continue;
                        }
                        // Compared with the best so far, so three words must beat both the single
                        // word and the pair.
                        if (const float similarity = RescorerText::stringSimilarity(preparedWords.three(k),
                                                                                    preparedForms.texts[f]);
                            similarity > best.similarity) {
                            best = {.similarity = similarity, .alias = form.matchedAlias};
                            span = 3;
                        }
                    }
                }
            }
            // The floor is for compounds; a single word may pass with a lower `minSim`.
            float threshold = minSim <= termCentricSpanFloor && span >= 2 ? termCentricSpanFloor : minSim;
            if (span >= 2) {
                const std::vector<std::string> spanWords(
                    normalizedWords.begin() + static_cast<std::ptrdiff_t>(k),
                    normalizedWords.begin() + static_cast<std::ptrdiff_t>(k + span));
                // The stopword rules can change the bar for a compound, so the similarity is
                // compared only after they have run.
                threshold =
                    RescorerWordRules::checkStopwordRules(w0, static_cast<int>(span), spanWords, term.text(),
                                                          best.similarity, threshold, trace)
                        .adjustedMinSimilarity;
                if (best.similarity < threshold) {
                    continue;
                }
            } else {
                // The order matters: the length rule sets the threshold that the stopword rule is
                // then given, and the final comparison uses it too.
                threshold = RescorerWordRules::checkLengthRatioRules(w0, term.text(), best.similarity,
                                                                     threshold, trace);
                if (RescorerWordRules::checkStopwordRules(w0, 1, {w0}, term.text(), best.similarity,
                                                          threshold, trace)
                        .shouldSkip) {
                    continue;
                }
                if (best.similarity < threshold) {
                    continue;
                }
            }
            // Compounds carry the single-word origin as well, because they matched a single-word
            // form. `k` moves on by one whatever the span, so candidates of neighbouring positions
            // may overlap.
            propose(CandidateOrigin::termCentricSingleWord, k, span, best);
        }
    }
}

} // namespace sonqua
