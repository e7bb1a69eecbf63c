// Sentence-level written-to-spoken normalization over a generated corpus of 1,000
// written sentences mixing plain words with dates, times, money, measures, telephone
// numbers, addresses, serial codes and electronic addresses.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "textnorm/include/textnorm.h"

namespace {

std::vector<std::string> writtenCorpus() {
    // The one format call below passes every argument to each template, which uses those it names.
    // With c = 4, "1,{c}00" becomes "1,400".
    static constexpr std::array<const char*, 10> templates{
        "The meeting moved to {m} {d}, {y} at {h}:{mm} pm, so please plan ahead.",
        "Our budget grew from ${a}.{c} to ${b} million in {y}.",
        "Call the front desk at ({p}) {q}-{r} before {h} am.",
        "Ship the parcel to {n} N Main St, Springfield, IL 62704 by Friday.",
        "The {s} weighs {a}.{c} kg and runs at {b} km/h on a good day.",
        "Send the draft to jane.doe{n}@example.com or see https://www.example.com/page{n}.html now.",
        "Chapter {rn} explains why {a}% of the 1,{c}00 users liked version {n}.{c}.",
        "It was {t}\u00B0F outside, roughly {a}-{b}% warmer than last week.",
        "Dr. Smith counted {n},{c}{c}0 visitors between 1990-95 and the 1980s.",
        "Order the A{a}0 model, SKU-{r}-XL, before {m} {d}th.",
    };
    // The sizes of this list and the next two are repeated as the bounds 6, 5 and 4 in the draws
    // below; a bound larger than its list would read past the end.
    static constexpr std::array<const char*, 6> months{"Jan", "March", "Sept.", "June", "Oct", "December"};
    static constexpr std::array<const char*, 5> numerals{"IV", "XII", "IX", "XL", "III"};
    static constexpr std::array<const char*, 4> things{"crate", "drone", "engine", "sample"};
    std::vector<std::string> sentences;
    sentences.reserve(1000);
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t bound) {
        // Only the upper 16 of the 32 bits are used, so a draw is below 65,536 before the modulo;
        // the largest bound here is 9,000.
        state = state * 1103515245U + 12345U;
        return (state >> 16) % bound;
    };
    for (int i = 0; i < 1000; ++i) {
        // Templates take turns, 100 sentences each. fmt parses them at run time, so a misspelled
        // name throws while the corpus is built instead of failing to compile. Days stop at 28,
        // which fits every month, and minutes are padded, so 7 gives "07".
        sentences.push_back(fmt::format(
            fmt::runtime(templates[static_cast<std::size_t>(i) % templates.size()]),
            fmt::arg("m", months[next(6)]), fmt::arg("d", 1 + next(28)), fmt::arg("y", 1950 + next(75)),
            fmt::arg("h", 1 + next(11)), fmt::arg("mm", fmt::format("{:02}", next(60))),
            fmt::arg("a", 1 + next(98)), fmt::arg("b", 100 + next(900)), fmt::arg("c", next(10)),
            fmt::arg("p", 200 + next(800)), fmt::arg("q", 100 + next(900)), fmt::arg("r", 1000 + next(9000)),
            fmt::arg("n", 1 + next(999)), fmt::arg("s", things[next(4)]), fmt::arg("rn", numerals[next(5)]),
            fmt::arg("t", 40 + next(60))));
    }
    return sentences;
}

void WrittenToSpokenSentences(benchmark::State& state) {
    const std::vector<std::string> corpus = writtenCorpus();
    for (auto _ : state) {
        for (const std::string& sentence : corpus) {
            // The caller owns the returned string, so it is released in the loop, and that release
            // is timed too.
            char* spoken = nemo_tn_normalize_sentence(sentence.c_str());
            benchmark::DoNotOptimize(spoken);
            nemo_free_string(spoken);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
    state.SetLabel("items/s = sentences per second");
}
BENCHMARK(WrittenToSpokenSentences)->Unit(benchmark::kMillisecond);

} // namespace
