// The term-centric rescoring pass over a long transcript: 100 vocabulary terms against 200 words
// with the log-probabilities of 2000 frames (160 s at 80 ms) of 1025 classes, as the dictation
// pipeline calls it (weight 4.5, margin 0.5 s, minimum similarity 0.85). Thirty of the words are
// one-letter misspellings of terms, so that CTC comparisons run as they do on real speech.
// Beside it, the pass's dominant string work alone: the same 100 × 200 similarities through our
// grapheme-aware edit distance (from the texts each time, and as a pass does it, each text prepared
// once) and, as the yardstick, edlib's byte-level edit distance.
#include <benchmark/benchmark.h>
#include <edlib.h>

#include <random>
#include <string>
#include <vector>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"
#include "tests/Sonqua/Vocabulary/LetterRescorer.h"

namespace sonqua {
namespace {

constexpr int rescorerBenchFrames = 2000;
constexpr int rescorerBenchClasses = 1025;
constexpr int rescorerBenchTerms = 100;
constexpr int rescorerBenchWords = 200;
constexpr double rescorerBenchFrameDuration = 0.08;

// Both bounds are inclusive: randomWord(random, 5, 10) can give 5 letters or 10. Letters are
// lowercase ASCII, one byte each, so the byte-level and the grapheme-aware distances work on units
// of the same number. Each call draws the length first and then one number a letter, so it moves
// the shared generator on by an amount that depends on the word.
std::string randomWord(std::mt19937& random, int shortest, int longest) {
    std::uniform_int_distribution<int> length(shortest, longest);
    // Drawn as int and cast back below, because the standard doesn't allow char as the type of
    // uniform_int_distribution.
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string word(static_cast<std::size_t>(length(random)), 'a');
    for (char& c : word) {
        c = static_cast<char>(letter(random));
    }
    return word;
}

// What the benchmarks share: `words`, `transcript` and `timings` describe the same speech in the
// same order, so a change to one has to be made in the others. `logProbs` has one row a frame and
// one column a class.
struct RescorerBenchInput {
    std::vector<std::string> terms;
    std::vector<std::string> words;
    std::string transcript;
    std::vector<TokenTiming> timings;
    CtcKeywordSpotter::Matrix logProbs;
};

// Builds the input on the first call and hands out the same constant object afterwards. Callers
// take it before their timed loop, so filling 2000 × 1025 = 2,050,000 floats isn't measured.
const RescorerBenchInput& rescorerBenchInput() {
    static const RescorerBenchInput input = [] {
        // The fixed seed gives the same input on each run with the same standard library. Terms,
        // words and noise draw from this one generator in turn, so another draw in an early step
        // changes what comes after it, and timings from before and after can't be compared.
        std::mt19937 random(31);
        RescorerBenchInput made;
        for (int i = 0; i < rescorerBenchTerms; ++i) {
            made.terms.push_back(randomWord(random, 5, 10));
        }
        std::uniform_int_distribution<int> anyTerm(0, rescorerBenchTerms - 1);
        for (int i = 0; i < rescorerBenchWords; ++i) {
            // Words 3, 10, 17 and so on are misspelled terms. The term is drawn afresh each time,
            // so one term can turn up more than once.
            if (i % 7 == 3) {
                std::string misspelled = made.terms[static_cast<std::size_t>(anyTerm(random))];
                // Replaces the middle letter, index 2 of a 5-letter term. A letter that is already
                // 'x' becomes 'y', so the word differs from its term by exactly one substitution
                // and is never an exact match.
                misspelled[misspelled.size() / 2] = misspelled[misspelled.size() / 2] == 'x' ? 'y' : 'x';
                made.words.push_back(misspelled);
            } else {
                made.words.push_back(randomWord(random, 2, 9));
            }
        }
        std::vector<tamsel::testing::TimedWord> timed;
        // 2000 × 0.08 / 200 = 0.8 s a word, or 10 frames. Word 1 runs from 0.8 to 1.6 s and the
        // last word ends at 160 s, where the frames end too; changing one of the three constants
        // keeps them aligned.
        const double wordSeconds = rescorerBenchFrames * rescorerBenchFrameDuration / rescorerBenchWords;
        for (std::size_t i = 0; i < made.words.size(); ++i) {
            made.transcript += (i == 0 ? "" : " ") + made.words[i];
            timed.push_back({made.words[i], static_cast<double>(i) * wordSeconds,
                             static_cast<double>(i + 1) * wordSeconds});
        }
        made.timings = tamsel::testing::tokenTimingsOf(timed);
        std::uniform_real_distribution<float> noise(-12.0f, -4.0f);
        std::uniform_int_distribution<int> likely(0, rescorerBenchClasses - 1);
        made.logProbs.assign(rescorerBenchFrames, std::vector<float>(rescorerBenchClasses));
        for (std::vector<float>& row : made.logProbs) {
            for (float& value : row) {
                value = noise(random);
            }
            // One class a frame stands out at -0.1, a probability of about 0.9, over noise of at
            // most about 0.02 (e^-4). The class is drawn at random and has nothing to do with the
            // word spoken at that time.
            row[static_cast<std::size_t>(likely(random))] = -0.1f;
        }
        return made;
    }();
    return input;
}

void BM_TermCentricPass(benchmark::State& state) {
    const RescorerBenchInput& input = rescorerBenchInput();
    const tamsel::testing::LetterRescorerFactory factory;
    std::vector<CustomVocabularyTerm> terms;
    for (const std::string& text : input.terms) {
        terms.emplace_back(text, std::nullopt, std::nullopt, std::nullopt,
                           tamsel::testing::LetterTokens::of(text));
    }
    // Made once, outside the timed loop, so the figure is the pass's alone and not the setup of
    // vocabulary and rescorer. The terms are moved in, so `terms` can't be used after this.
    const VocabularyRescorer rescorer =
        factory.make(CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3));
    std::size_t replacements = 0;
    for (auto _ : state) {
        const auto output = rescorer.ctcTokenRescore(input.transcript, input.timings, input.logProbs,
                                                     rescorerBenchFrameDuration, 4.5f, 0.5, 0.85f);
        // Overwritten on each iteration, not added up: the input doesn't change, so the last count
        // stands for one pass. Shown as a counter, it tells whether a faster time comes with a
        // different result.
        replacements = output.replacements.size();
        benchmark::DoNotOptimize(output);
    }
    state.counters["replacements"] = static_cast<double>(replacements);
}
BENCHMARK(BM_TermCentricPass)->Unit(benchmark::kMillisecond);

void BM_StringSimilarityTermsByWords(benchmark::State& state) {
    const RescorerBenchInput& input = rescorerBenchInput();
    for (auto _ : state) {
        // Adding up the similarities and keeping the sum makes each result count, so the compiler
        // can't drop the calls.
        float sum = 0;
        for (const std::string& term : input.terms) {
            for (const std::string& word : input.words) {
                sum += RescorerText::stringSimilarity(word, term);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // One iteration is 100 × 200 = 20,000 pairs, so items per second means pairs per second. The
    // three string benchmarks count alike, which makes their rates comparable.
    state.SetItemsProcessed(state.iterations() * rescorerBenchTerms * rescorerBenchWords);
}
BENCHMARK(BM_StringSimilarityTermsByWords)->Unit(benchmark::kMillisecond);

// The same similarities as a pass computes them: each term and word prepared once, then every pair.
void BM_PreparedStringSimilarityTermsByWords(benchmark::State& state) {
    const RescorerBenchInput& input = rescorerBenchInput();
    for (auto _ : state) {
        // Prepared inside the timed loop, so the rate includes this cost: 300 preparations for
        // 20,000 comparisons.
        std::vector<StringUtils::CanonicalText> terms;
        std::vector<StringUtils::CanonicalText> words;
        for (const std::string& term : input.terms) {
            terms.push_back(RescorerText::similarityText(term));
        }
        for (const std::string& word : input.words) {
            words.push_back(RescorerText::similarityText(word));
        }
        float sum = 0;
        for (const StringUtils::CanonicalText& term : terms) {
            for (const StringUtils::CanonicalText& word : words) {
                sum += RescorerText::stringSimilarity(word, term);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rescorerBenchTerms * rescorerBenchWords);
}
BENCHMARK(BM_PreparedStringSimilarityTermsByWords)->Unit(benchmark::kMillisecond);

void BM_EdlibDistanceTermsByWords(benchmark::State& state) {
    const RescorerBenchInput& input = rescorerBenchInput();
    // -1 sets no upper limit on the distance, so edlib doesn't give up on pairs that are far
    // apart. NW compares the two texts end to end, and the distance task leaves out the alignment
    // path, which nothing here reads.
    const EdlibAlignConfig config = edlibNewAlignConfig(-1, EDLIB_MODE_NW, EDLIB_TASK_DISTANCE, nullptr, 0);
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& term : input.terms) {
            for (const std::string& word : input.words) {
                const EdlibAlignResult result =
                    edlibAlign(word.data(), static_cast<int>(word.size()), term.data(),
                               static_cast<int>(term.size()), config);
                sum += result.editDistance;
                // The result holds arrays that edlib allocated and the caller owns. Without this,
                // each of the 20,000 pairs of an iteration would leak.
                edlibFreeAlignResult(result);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * rescorerBenchTerms * rescorerBenchWords);
}
BENCHMARK(BM_EdlibDistanceTermsByWords)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
