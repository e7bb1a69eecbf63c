// The assignment solver on random square costs (64² and 256²) and the diarization error rate of an
// hour of meeting turns at 10 ms frames (4 reference and 5 hypothesis speakers). The costs come from
// SplitMix64 seeded 64 and 256, so bench/Sonqua/clustering-vs-scipy.sh can give SciPy's solver the
// very same matrices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Sonqua/Diarizer/Speakers/DiarizationDER.h"
#include "Sonqua/Diarizer/Speakers/HungarianAssignment.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {
namespace {

// Seconds in [low, high), in millisecond steps.
double seconds(SplitMix64& random, double low, double high) {
    const auto steps = static_cast<std::uint64_t>((high - low) * 1000);
    return low + static_cast<double>(random.next() % steps) / 1000;
}

// n × n costs in [0, 10^6), row-major, seeded n.
std::vector<std::int64_t> randomCosts(std::size_t n) {
    SplitMix64 random(n);
    std::vector<std::int64_t> costs(n * n);
    for (std::int64_t& cost : costs) {
        cost = static_cast<std::int64_t>(random.next() % 1'000'000);
    }
    return costs;
}

void BM_HungarianSolve(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::int64_t> costs = randomCosts(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(HungarianAssignment::solve(costs, n));
    }
}
BENCHMARK(BM_HungarianSolve)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

// An hour of turns of 1 to 12 s among four speakers, and a hypothesis that shifts every boundary by up
// to half a second and hears one turn in seven as a fifth speaker.
void hourOfTurns(std::vector<DERSpeakerSegment>& ref, std::vector<DERSpeakerSegment>& hyp) {
    SplitMix64 random(3600);
    const char* refNames[] = {"A", "B", "C", "D"};
    const char* hypNames[] = {"s0", "s1", "s2", "s3", "s4"};
    double start = 0;
    while (start < 3600) {
        const double end = start + seconds(random, 1, 12);
        const std::uint64_t speaker = random.next() % 4;
        ref.push_back({refNames[speaker], start, end});
        const std::uint64_t heard = random.next() % 7 == 0 ? 4 : speaker;
        hyp.push_back({hypNames[heard], start + seconds(random, 0, 0.5), end + seconds(random, 0, 0.5)});
        start = end + seconds(random, 0, 1);
    }
}

void BM_DiarizationDERHour(benchmark::State& state) {
    std::vector<DERSpeakerSegment> ref;
    std::vector<DERSpeakerSegment> hyp;
    hourOfTurns(ref, hyp);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DiarizationDER::compute(ref, hyp, 0.01, 0.25));
    }
    state.counters["turns"] = static_cast<double>(ref.size());
}
BENCHMARK(BM_DiarizationDERHour)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
