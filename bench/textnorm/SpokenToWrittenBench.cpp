// Spoken-to-written sentence normalization over dictation-like sentences: plain words
// mixed with spoken numbers, money, dates, times and measures. Reported as sentences
// per second (items_per_second).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "textnorm/include/textnorm.h"

namespace {

// Entries carry no space at their ends; corpus() adds it. The size is written out, so a shorter
// list would still compile and leave empty views at the end for a draw to pick.
constexpr std::array<std::string_view, 12> OPENINGS{
    "please remind me that", "i think",        "we agreed that",
    "can you check whether", "the team said",  "just a note that",
    "tell everyone",         "it turns out",   "according to the report",
    "my sister mentioned",   "for the record", "so basically",
};

constexpr std::array<std::string_view, 10> CLOSINGS{
    "before the end of the week",
    "if that works for you",
    "and nobody objected",
    "so let us plan for it",
    "according to the latest draft",
    "thanks again",
    "which seems fine",
    "or so they say",
    "and that is final",
    "unless something changes",
};

// Every sentence holds exactly one of these. They are picked by index modulo the size, so adding,
// removing or moving one changes the corpus, and timings from before no longer compare.
constexpr std::array<std::string_view, 36> SPOKEN{
    // Money.
    "the hotel costs two hundred fifty dollars a night",
    "lunch was twelve dollars and fifty cents",
    "the budget is one point five million dollars",
    "a coffee is ninety nine cents",
    "he paid five dollars fifty",
    // Dates and years.
    "the launch moved to january fifth twenty twenty five",
    "the deadline is the third of march",
    "she was born in nineteen eighty four",
    "music from the nineties is back",
    "we met on december twenty fifth",
    "sales grew in the first quarter of twenty twenty three",
    // Times.
    "the call starts at five thirty p m",
    "breakfast is at quarter past seven",
    "the train leaves at ten to six",
    "wake me at seven in the morning",
    "the store opens at nine a m",
    // Numbers, ordinals, decimals, fractions.
    "we have twenty one people signed up",
    "the room holds one hundred and five guests",
    "pi is roughly three point one four",
    "it was our twenty first meeting",
    "about two thirds of the votes",
    "the score was forty two to seven",
    // Measures.
    "the package weighs five kilograms",
    "the speed limit is sixty miles per hour",
    "it will be twenty degrees celsius",
    "the hike is twelve point five kilometers",
    // Addresses and whitelist.
    "send it to john dot smith at gmail dot com",
    "visit w w w dot example dot com",
    "the appointment with doctor lee moved",
    // Plain words only.
    "we should rewrite the introduction",
    "the slides need a better title",
    "nobody knows where the charger went",
    "let us keep the meeting short",
    "the client liked the second draft",
    "bring the blue folder tomorrow",
    "the printer on the third floor is broken",
};

// A fixed linear congruential sequence, so that every run sees the same corpus.
class Sequence {
public:
    // Gives a value from 0 to bound - 1; bound is the divisor, so it must not be 0. The state
    // wraps modulo 2^64. The low bits of such a sequence repeat quickly (the lowest just
    // alternates, as multiplier and increment are both odd), so the shift drops 33 bits and keeps
    // the upper 31.
    std::size_t next(std::size_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>((state_ >> 33) % bound);
    }

private:
    std::uint64_t state_ = 20240611;
};

// About half the sentences get an opening and a third get a closing. Each takes three to five
// draws from one sequence, so an extra draw anywhere changes the sentences after it.
std::vector<std::string> corpus() {
    Sequence sequence;
    std::vector<std::string> sentences;
    sentences.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
        std::string sentence;
        if (sequence.next(2) == 0) {
            sentence += std::string(OPENINGS[sequence.next(OPENINGS.size())]) + " ";
        }
        sentence += SPOKEN[sequence.next(SPOKEN.size())];
        if (sequence.next(3) == 0) {
            sentence += " " + std::string(CLOSINGS[sequence.next(CLOSINGS.size())]);
        }
        sentences.push_back(std::move(sentence));
    }
    return sentences;
}

// One iteration normalizes all 1,000 sentences, so 5 ms an iteration means 5 µs a sentence. The
// corpus is built before the loop and stays out of the timing.
void BM_NormalizeSentence(benchmark::State& state) {
    const std::vector<std::string> sentences = corpus();
    for (auto _ : state) {
        for (const std::string& sentence : sentences) {
            char* written = nemo_normalize_sentence(sentence.c_str());
            benchmark::DoNotOptimize(written);
            // The caller owns the returned string and gives it back through the library. Doing so
            // here keeps memory level across iterations and counts the release in the measured
            // time.
            nemo_free_string(written);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sentences.size()));
}
BENCHMARK(BM_NormalizeSentence)->Unit(benchmark::kMillisecond);

} // namespace
