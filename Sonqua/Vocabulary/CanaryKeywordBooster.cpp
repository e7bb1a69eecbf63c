/*
 * Puts vocabulary terms heard in the audio into a transcript that lacks them. The spotter's
 * detections are reduced to the best one per term, and these are worked through longest term
 * first. They all edit one shared word list, so each term is checked against the text as earlier
 * terms left it. A term still absent replaces the equally long run of words that resembles it
 * most, or, where that does not apply and insertion is on, goes in at a position estimated from
 * its start time. The list is joined into the result text only at the end.
 */
#include "Sonqua/Vocabulary/CanaryKeywordBooster.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"

namespace sonqua {

namespace {

// The best detection of one term so far; boost keeps one for each lower-cased term text.
struct CanaryKeptDetection {
    CustomVocabularyTerm term;
    float score = 0;
    double startTime = 0;
};

// Words between single spaces; runs of spaces give no empty words, other white space is kept.
std::vector<std::string> canaryWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last word has no space after it: find gives npos, min turns that into the text's
        // size, and start then moves past the end and stops the loop.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// The caller must keep first + count within words.size(), as no bound is checked here. A count of
// 0 gives an empty string.
std::string canaryJoined(const std::vector<std::string>& words, std::size_t first, std::size_t count) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i) {
        if (i > first) {
            text += ' ';
        }
        text += words[i];
    }
    return text;
}

// Lower-cased, every punctuation character (general category P) removed.
std::string canaryNormalized(std::string_view text) {
    // Spaces survive, so a window of several words still compares word by word with a term of
    // several words: "Open-Source, Kit" becomes "opensource kit".
    std::string normalized;
    for (const char32_t codePoint : platform::codePoints(platform::lowercased(text))) {
        if (!platform::isPunctuation(codePoint)) {
            platform::appendUtf8(normalized, codePoint);
        }
    }
    return normalized;
}

} // namespace

// The tokenizer must not be null if boost is to meet terms without CTC ids, since it is
// dereferenced for them. Replacement needs minSimilarity below maxSimilarity; otherwise no
// similarity falls between the two.
CanaryKeywordBooster::CanaryKeywordBooster(CtcKeywordSpotter spotter,
                                           std::shared_ptr<const CtcTokenizer> tokenizer, float minScore,
                                           float minSimilarity, float maxSimilarity, bool insertOnMiss,
                                           float insertScoreFloor)
    : spotter_(std::move(spotter)), tokenizer_(std::move(tokenizer)), minScore_(minScore),
      minSimilarity_(minSimilarity), maxSimilarity_(maxSimilarity), insertOnMiss_(insertOnMiss),
      insertScoreFloor_(insertScoreFloor) {}

CanaryKeywordBooster CanaryKeywordBooster::load(float minScore, float minSimilarity, bool insertOnMiss,
                                                float insertScoreFloor, const DownloadContext& context) {
    // The models come first because the tokenizer is read from beside them; std::nullopt selects
    // the default folder.
    CtcModels models = CtcModels::downloadAndLoad(std::nullopt, CtcModelVariant::ctc110m, context);
    std::shared_ptr<const CtcTokenizer> tokenizer = CtcTokenizer::load();
    return CanaryKeywordBooster(CtcKeywordSpotter(std::move(models), ContextBiasingConstants::defaultBlankId),
                                std::move(tokenizer), minScore, minSimilarity, 0.97f, insertOnMiss,
                                insertScoreFloor);
}

CanaryKeywordBooster::Result CanaryKeywordBooster::boost(const std::string& transcript,
                                                         const std::vector<float>& audioSamples,
                                                         const CustomVocabularyContext& vocabulary) const {
    // The caller's vocabulary is const, so a copy is completed: terms with absent or empty CTC ids
    // are rebuilt with ids encoded from their text, while ids already present are kept.
    CustomVocabularyContext completed = vocabulary;
    for (CustomVocabularyTerm& term : completed.terms) {
        if (!term.ctcTokenIds() || term.ctcTokenIds()->empty()) {
            term = CustomVocabularyTerm(term.text(), term.weight(), term.aliases(), term.tokenIds(),
                                        tokenizer_->encode(term.text()));
        }
    }
    const CtcKeywordSpotter::SpotKeywordsResult spotted =
        spotter_.spotKeywordsWithLogProbs(audioSamples, completed, minScore_);

    // Keyed by lower-cased text, so terms that differ only in case share one entry. The ordered
    // map also makes the later passes independent of the order of detections.
    std::map<std::string, CanaryKeptDetection> kept;
    for (const CtcKeywordSpotter::KeywordDetection& detection : spotted.detections) {
        // The spotter was given minScore_ too; testing it here as well means that a lower score
        // never counts as detected, however the spotter applies it.
        if (detection.score < minScore_) {
            continue;
        }
        const auto found = kept.find(detection.term.textLowercased());
        if (found == kept.end()) {
            kept.emplace(detection.term.textLowercased(),
                         CanaryKeptDetection{detection.term, detection.score, detection.startTime});
        } else if (detection.score > found->second.score) {
            found->second = {detection.term, detection.score, detection.startTime};
        }
    }
    Result result;
    for (const auto& [key, entry] : kept) {
        result.detected.push_back(entry.term.text());
    }
    // The map runs in order of the lower-cased keys, which is not the order of the texts
    // themselves: "alpha" precedes "Zeta" there, but follows it here.
    std::ranges::sort(result.detected);
    if (kept.empty()) {
        // Only this path returns the transcript with its spacing untouched; the other rejoins the
        // words with single spaces.
        result.text = transcript;
        return result;
    }

    std::vector<std::string> words = canaryWords(transcript);
    // 48000 samples give 3.0 seconds. The lower bound keeps the division by duration defined when
    // there is no audio.
    const double duration = std::max(static_cast<double>(audioSamples.size()) / 16000.0, 0.001);
    std::vector<const CanaryKeptDetection*> order;
    for (const auto& [key, entry] : kept) {
        // These pointers stay valid because kept is not changed from here on.
        order.push_back(&entry);
    }
    // Longer terms first, so that a shorter term inside an applied one is then found present.
    std::ranges::stable_sort(order, [](const CanaryKeptDetection* a, const CanaryKeptDetection* b) {
        const std::size_t wordsA = canaryWords(a->term.text()).size();
        const std::size_t wordsB = canaryWords(b->term.text()).size();
        if (wordsA != wordsB) {
            return wordsA > wordsB;
        }
        return a->score > b->score;
    });
    const auto apply = [&](const std::string& text) {
        if (std::ranges::find(result.applied, text) == result.applied.end()) {
            result.applied.push_back(text);
        }
    };
    for (const CanaryKeptDetection* entry : order) {
        const CustomVocabularyTerm& term = entry->term;
        if (platform::lowercased(canaryJoined(words, 0, words.size())).find(term.textLowercased()) !=
            std::string::npos) {
            continue;
        }
        const std::vector<std::string> termWords = canaryWords(term.text());
        // A term of nothing but spaces has no words to put in, and replacing words by it would only
        // delete them.
        if (termWords.empty()) {
            continue;
        }
        const std::size_t n = std::max<std::size_t>(termWords.size(), 1);
        float best = 0;
        std::optional<std::size_t> bestStart;
        if (words.size() >= n) {
            for (std::size_t start = 0; start + n <= words.size(); ++start) {
                const float similarity = RescorerText::stringSimilarity(
                    canaryNormalized(canaryJoined(words, start, n)), term.textLowercased());
                // Strictly greater keeps the leftmost of equal windows, and leaves bestStart empty
                // when nothing scores above 0.
                if (similarity > best) {
                    best = similarity;
                    bestStart = start;
                }
            }
        }
        if (bestStart && best >= minSimilarity_ && best < maxSimilarity_) {
            const auto at = words.begin() + static_cast<std::ptrdiff_t>(*bestStart);
            words.erase(at, at + static_cast<std::ptrdiff_t>(n));
            // The erase invalidated the iterator, so the place is computed again from the index.
            // As many words go in as came out.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(*bestStart), termWords.begin(),
                         termWords.end());
            apply(term.text());
            // Without this a term just put in by replacement could be inserted a second time
            // below.
            continue;
        }
        if (insertOnMiss_ && entry->score >= insertScoreFloor_ && !words.empty()) {
            double fraction = entry->startTime / duration;
            // Written as a negation so that NaN, which fails every comparison, becomes 0 along
            // with negative values.
            if (!(fraction >= 0)) {
                fraction = 0;
            }
            fraction = std::min(fraction, 1.0);
            // Halves round up.
            const auto position =
                std::min(static_cast<std::size_t>(std::floor(fraction * words.size() + 0.5)), words.size());
            // A start at 2 s of 8 s gives 0.25; with 10 words, 0.25 * 10 + 0.5 = 3.0, so the term
            // goes before the fourth word. A fraction of 1 appends it.
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(position), termWords.begin(),
                         termWords.end());
            apply(term.text());
        }
    }
    result.text = canaryJoined(words, 0, words.size());
    return result;
}

} // namespace sonqua
