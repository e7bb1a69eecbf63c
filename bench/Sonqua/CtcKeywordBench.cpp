// Keyword spotting and beam-search decoding over the log-probabilities of a long recording:
// 2000 frames (160 s at 80 ms) of 1025 classes, the blank last. Each frame has one likely class,
// the blank seven times in ten, and a noisy spread below it; 30 of the 100 vocabulary terms are
// spoken once each, so that real detections, chance partial matches and many hypotheses arise as
// they do on speech.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/CtcBeamSearch.h"
#include "Sonqua/Vocabulary/CtcDecoding.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

namespace sonqua {
namespace {

// Times two decoders over one synthetic recording that is built once and shared. A table of random
// terms comes first, and the log-probability matrix writes some of those terms into its frames, so
// the vocabulary made from the same table has real matches to find. Both builders are
// function-local statics with fixed seeds, and the benchmarks fetch them before their timed loops,
// which keeps construction out of the measurement. The keyword benchmark scores the terms against
// the matrix, and the beam search turns the same matrix into text.
constexpr int benchFrames = 2000;
constexpr int benchClasses = 1025;
// The blank takes the last index, 1024, so token ids run from 0 to 1023.
constexpr int benchBlank = benchClasses - 1;
constexpr int benchTerms = 100;
constexpr int spokenTerms = 30;

// Two to six tokens per term.
const std::vector<std::vector<int>>& benchTermTokens() {
    static const std::vector<std::vector<int>> terms = [] {
        std::mt19937 random(26);
        std::uniform_int_distribution<int> length(2, 6);
        // The upper bound is inclusive, so stopping at 1023 keeps the blank out of the terms.
        std::uniform_int_distribution<int> token(0, benchBlank - 1);
        std::vector<std::vector<int>> tokens(benchTerms);
        for (std::vector<int>& ids : tokens) {
            ids.resize(static_cast<std::size_t>(length(random)));
            for (int& id : ids) {
                id = token(random);
            }
        }
        return tokens;
    }();
    return terms;
}

const CtcKeywordSpotter::Matrix& benchLogProbs() {
    static const CtcKeywordSpotter::Matrix matrix = [] {
        std::mt19937 random(27);
        std::uniform_real_distribution<float> noise(-2.0f, 2.0f);
        std::uniform_int_distribution<int> token(0, benchBlank - 1);
        std::bernoulli_distribution silent(0.7);
        std::vector<int> best(benchFrames);
        // Fills each frame's winner first; the spoken terms then overwrite part of this
        // background.
        for (int& id : best) {
            id = silent(random) ? benchBlank : token(random);
        }
        // Term i spoken from frame 60 × i, a token per frame.
        for (int i = 0; i < spokenTerms; ++i) {
            const std::vector<int>& ids = benchTermTokens()[static_cast<std::size_t>(i)];
            // The last spoken term, i = 29, starts at frame 1740 and has at most six tokens, so it
            // ends by frame 1745 of 2000. Starts 60 frames apart also keep terms from overwriting
            // one another.
            std::copy(ids.begin(), ids.end(), best.begin() + 60 * i);
        }
        CtcKeywordSpotter::Matrix logits(benchFrames, std::vector<float>(benchClasses));
        for (std::size_t t = 0; t < logits.size(); ++t) {
            for (float& value : logits[t]) {
                value = noise(random);
            }
            // The noise stays between -2 and 2, so the chosen class ends at 18 or more while the
            // others stay at or below 2. The chosen class therefore wins its frame whatever the
            // noise.
            logits[t][static_cast<std::size_t>(best[t])] += 20.0f;
        }
        return CtcKeywordSpotter::applyLogSoftmax(logits, benchBlank, 1.0f, 0.0f);
    }();
    return matrix;
}

// Term i carries the token ids of row i directly, so no tokenizer is needed. Terms 0 to 29 are the
// ones written into the matrix; 30 to 99 can match only by chance.
CustomVocabularyContext benchVocabulary() {
    std::vector<CustomVocabularyTerm> terms;
    for (int i = 0; i < benchTerms; ++i) {
        terms.emplace_back("term " + std::to_string(i), std::nullopt, std::nullopt, std::nullopt,
                           benchTermTokens()[static_cast<std::size_t>(i)]);
    }
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

void BM_SpotKeywordsFromLogProbs(benchmark::State& state) {
    // The model pointers are null because the loop starts from finished log-probabilities and asks
    // only for the search over them.
    const CtcKeywordSpotter spotter(CtcModels{.melSpectrogram = nullptr,
                                              .encoder = nullptr,
                                              .configuration = CtcModels::defaultConfiguration(),
                                              .vocabulary = {},
                                              .variant = CtcModelVariant::ctc110m},
                                    benchBlank);
    const CustomVocabularyContext vocabulary = benchVocabulary();
    const CtcKeywordSpotter::Matrix& logProbs = benchLogProbs();
    std::size_t detections = 0;
    for (auto _ : state) {
        // 0.08 is the frame duration in seconds: 2000 frames make 160 s.
        const auto result = spotter.spotKeywordsFromLogProbs(logProbs, 0.08, vocabulary, std::nullopt);
        detections += result.detections.size();
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * benchTerms);
    // The sum over all iterations is divided back to detections per call, while the item rate
    // above counts terms.
    state.counters["detections"] = static_cast<double>(detections) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SpotKeywordsFromLogProbs)->Unit(benchmark::kMillisecond);

void BM_CtcBeamSearch(benchmark::State& state) {
    std::map<int, std::string> vocabulary;
    for (int id = 0; id < benchBlank; ++id) {
        // Every third id begins with U+2581, the SentencePiece word-start mark: id 3 becomes "▁p3"
        // and id 4 "p4". The blank has no entry.
        vocabulary.emplace(id, (id % 3 == 0 ? "\u2581p" : "p") + std::to_string(id));
    }
    const CtcKeywordSpotter::Matrix& logProbs = benchLogProbs();
    std::size_t characters = 0;
    for (auto _ : state) {
        const std::string text = ctcBeamSearch(logProbs, vocabulary, nullptr, 8, 0.0f, 0.0f, benchBlank, 16);
        characters += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations() * benchFrames);
    // size() counts UTF-8 bytes, not characters, hence the counter's name.
    state.counters["text_bytes"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CtcBeamSearch)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
