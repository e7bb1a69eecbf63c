// Fitting the chat body of a 4-hour meeting (2,400 turns, more than the limit holds) with a full
// thread and two search rounds, beside encoding that same body as JSON, the step that follows it.
#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Core/Cloud/ChatFitting.h"
#include "Core/Model/TimeLabel.h"
#include "bench/Core/GeneratedStore.h"

namespace tamsel {
namespace {

// Builds the body on the first call and returns the same one afterwards. Both benchmarks therefore
// measure identical input, and since each fetches it before its loop, building it is not timed.
// The seed is fixed, so the text is the same on every run.
const ChatRequestWire& fourHourBody() {
    static const ChatRequestWire body = [] {
        std::uint64_t seed = 35;
        ChatRequestWire made;
        made.now = "2025-03-14";
        made.meeting = {"Quarterly planning", "2025-03-14", false, {"Ana", "Ben", "Chloé", "Dev"}};
        made.notes = bench::sentence(seed, 800);
        made.enhanced = bench::sentence(seed, 3'000);
        // One turn every 6 s for 4 hours, 30 words each, some of them accented.
        for (int index = 0; index < 2'400; ++index) {
            const std::int64_t startMs = index * 6'000;
            // Even turns are "You". Odd ones alternate between two others: index 1 gives "Speaker
            // 2" and index 3 gives "Speaker 4". The last field lies 500 ms before the next turn
            // starts.
            made.transcript.push_back({index % 2 == 0 ? "You" : fmt::format("Speaker {}", index % 4 + 1),
                                       timeLabel(startMs), bench::sentence(seed, 30) + " déjà vu",
                                       startMs + 5'500});
        }
        for (int index = 0; index < 10; ++index) {
            made.thread.push_back({bench::sentence(seed, 60), bench::sentence(seed, 600)});
        }
        made.request = {"question", "What did we decide about the budget?", std::nullopt};
        made.round = 3;
        for (int round = 1; round <= 2; ++round) {
            AskRoundWire searches{{"budget decision", "hiring plan"}, {}};
            for (int index = 0; index < 12; ++index) {
                // Passage numbers run on across the rounds: P1 to P12 in the first, P13 to P24 in
                // the second.
                searches.passages.push_back({fmt::format("P{}", (round - 1) * 12 + index + 1), "Weekly sync",
                                             "2025-03-01", "12:34", bench::sentence(seed, 300)});
            }
            made.searches.push_back(std::move(searches));
        }
        return made;
    }();
    return body;
}

void BM_ChatFit(benchmark::State& state) {
    const ChatRequestWire& body = fourHourBody();
    std::size_t kept = 0;
    for (auto _ : state) {
        // The shared body is const and the fitted one is a separate object, so every iteration
        // starts from the full transcript.
        ChatRequestWire fitted = Chat::fit(body, std::nullopt);
        kept = fitted.transcript.size();
        benchmark::DoNotOptimize(fitted);
    }
    // Written after the loop, so measuring and formatting the label is not timed. `kept` holds the
    // last iteration's count.
    state.SetLabel(fmt::format("{} units in, {} of {} turns kept", Chat::contentLength(body), kept,
                               body.transcript.size()));
}
BENCHMARK(BM_ChatFit)->Unit(benchmark::kMillisecond);

void BM_ChatBodyEncoding(benchmark::State& state) {
    const ChatRequestWire& body = fourHourBody();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Both the conversion to a JSON value and its writing out as a string are timed.
        const std::string encoded = nlohmann::ordered_json(body).dump();
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    state.SetLabel(fmt::format("{} bytes", bytes));
}
BENCHMARK(BM_ChatBodyEncoding)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tamsel
