// The Supertonic-3 chunker over a 10,000-word English text of sentences with commas, abbreviations and a
// blank line every 120 words (so most paragraphs go through sentence, comma and word packing at 70
// characters), beside ICU's sentence BreakIterator walking the same UTF-8 text once. Both report words/s;
// µs per 1,000 words is 1e9 / that rate.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include "Sonqua/TTS/Supertonic/Supertonic3TextChunker.h"

namespace sonqua {
namespace {

constexpr int chunkerWordCount = 10000;

// Generated once from a fixed seed and kept, so both benchmarks read the same bytes and building
// the text is not timed after the first call.
const std::string& proseText() {
    static const std::string text = [] {
        const std::array<const char*, 16> words{"the",   "quiet", "river", "Dr.",   "Smith", "walked",
                                                "along", "and",   "then",  "north", "etc.",  "before",
                                                "noon",  "with",  "a",     "dog"};
        std::mt19937 random(104);
        std::uniform_int_distribution<int> pick(0, 15);
        std::uniform_int_distribution<int> punctuation(0, 9);
        std::string generated;
        for (int index = 0; index < chunkerWordCount; ++index) {
            generated += words[pick(random)];
            // Drawn even for a word that ends a paragraph, so each word takes exactly two draws
            // and moving the paragraph breaks leaves the word sequence as it is.
            const int mark = punctuation(random);
            // True at 119, 239 and so on up to 9959: 83 breaks, then a last paragraph of 40 words.
            if (index % 120 == 119) {
                generated += ".\n\n";
            } else if (mark == 0) {
                generated += ". ";
            } else if (mark == 1) {
                generated += ", ";
            } else {
                generated += " ";
            }
        }
        return generated;
    }();
    return text;
}

void BM_Supertonic3TextChunker_Chunk(benchmark::State& state) {
    const std::string& text = proseText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Supertonic3TextChunker::chunk(text, 70));
    }
    // The library multiplies the count by the iterations and divides by the time: 2 ms per pass
    // gives 5,000,000 words/s, or 200 µs per 1,000 words.
    state.counters["words"] =
        benchmark::Counter(chunkerWordCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Supertonic3TextChunker_Chunk)->Unit(benchmark::kMillisecond);

void BM_IcuSentenceBreakIterator_SameText(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> sentences(
        icu::BreakIterator::createSentenceInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no sentence break iterator");
        return;
    }
    const std::string& text = proseText();
    for (auto _ : state) {
        // Opening with nullptr allocates a UText that refers to the string's bytes without copying
        // them, so the text must outlive the walk. It is closed in each iteration, and both steps
        // count towards the time.
        UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
        sentences->setText(utf8, status);
        std::int64_t boundaries = 0;
        // The position returned by first() is counted too, so the total is one more than the
        // number of sentences found.
        for (std::int32_t end = sentences->first(); end != icu::BreakIterator::DONE;
             end = sentences->next()) {
            ++boundaries;
        }
        utext_close(utf8);
        benchmark::DoNotOptimize(boundaries);
    }
    state.counters["words"] =
        benchmark::Counter(chunkerWordCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IcuSentenceBreakIterator_SameText)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
