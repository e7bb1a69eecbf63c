// The English speech front end's number rules over a 10,000-word text in which about one word in four is
// a number-like token (times, decades, decimals, ordinals, leading zeros, years, cardinals and forms
// the rules leave alone), beside the floor any rule engine on ICU pays: one match-only pass of the same
// seven patterns with ICU's RegexMatcher over the same text, no replacement and no spelling. Both
// report words/s; µs per 1,000 words is 1e9 / that rate.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"

namespace sonqua {
namespace {

constexpr int wordCount = 10000;

const std::array<const char*, 7> patterns{
    "(?<![A-Za-z0-9.,:])(1[0-2]|[1-9]):([0-5][0-9])\\s*([AaPp])(?:\\.[Mm]\\.?|[Mm])(?![A-Za-z])",
    "(?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9])",
    "(?<![A-Za-z0-9.,:])([0-9]+)\\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])",
    "(?<![A-Za-z0-9.,:])([0-9]+)(st|nd|rd|th)(?![A-Za-z])",
    "(?<![A-Za-z0-9.,:])(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])",
    "(?<![A-Za-z0-9.,:])([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9])",
    "(?<![A-Za-z0-9.,:])([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])",
};

const std::string& numberRichText() {
    static const std::string text = [] {
        const std::array<const char*, 12> words{"the",  "meeting", "starts", "at",   "and",    "we",
                                                "have", "about",   "people", "from", "Berlin", "today"};
        const std::array<const char*, 12> numbers{"3:30 PM", "1990s", "'80s", "3.14", "21st",  "007",
                                                  "2024",    "999",   "42",   "mp3",  "1,000", "112th"};
        std::mt19937 random(84);
        std::uniform_int_distribution<int> pick(0, 11);
        std::uniform_int_distribution<int> kind(0, 3);
        std::string generated;
        for (int index = 0; index < wordCount; ++index) {
            generated += kind(random) == 0 ? numbers[pick(random)] : words[pick(random)];
            generated += index % 15 == 14 ? ". " : " ";
        }
        return generated;
    }();
    return text;
}

void BM_EnglishTextNormalizer_Normalize(benchmark::State& state) {
    const std::string& text = numberRichText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(EnglishTextNormalizer::normalize(text));
    }
    state.counters["words"] = benchmark::Counter(wordCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_EnglishTextNormalizer_Normalize)->Unit(benchmark::kMillisecond);

void BM_IcuRegexMatcher_SevenPatternsMatchOnly(benchmark::State& state) {
    std::array<std::unique_ptr<icu::RegexPattern>, 7> compiled;
    for (std::size_t index = 0; index < patterns.size(); ++index) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        compiled[index].reset(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(patterns[index]), 0, parseError, status));
        if (U_FAILURE(status)) {
            state.SkipWithError("pattern did not compile");
            return;
        }
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(numberRichText());
    for (auto _ : state) {
        std::int64_t found = 0;
        for (const auto& pattern : compiled) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
            while (matcher->find(status) && U_SUCCESS(status)) {
                ++found;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["words"] = benchmark::Counter(wordCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IcuRegexMatcher_SevenPatternsMatchOnly)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
