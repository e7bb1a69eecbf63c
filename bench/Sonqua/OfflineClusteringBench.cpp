// The offline diarizer's clustering passes at the size of a long meeting: agglomerative clustering of
// 5400 embeddings of 256 values (twenty speakers with noise, SplitMix64 seeded 5400, so that
// bench/Sonqua/clustering-vs-scipy.sh can give SciPy's centroid linkage the very same points), and VBx
// refinement of 5400 features of 128 values into twenty speakers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Sonqua/Diarizer/Offline/AHCClustering.h"
#include "Sonqua/Diarizer/Offline/VBxClustering.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {
namespace {

// `count` rows of `dimension` values around `speakers` centres in [-1, 1), row i near centre i mod speakers.
std::vector<std::vector<double>> speakerPoints(std::size_t count, std::size_t dimension, std::size_t speakers,
                                               std::uint64_t seed) {
    SplitMix64 random(seed);
    std::vector<std::vector<double>> centres(speakers, std::vector<double>(dimension));
    for (auto& centre : centres) {
        for (double& value : centre) {
            value = 2 * random.nextDouble() - 1;
        }
    }
    std::vector<std::vector<double>> points(count, std::vector<double>(dimension));
    for (std::size_t row = 0; row < count; ++row) {
        for (std::size_t k = 0; k < dimension; ++k) {
            points[row][k] = centres[row % speakers][k] + 1.4 * random.nextDouble() - 0.7;
        }
    }
    return points;
}

void BM_AHCClusterMeeting(benchmark::State& state) {
    AppLogger::setMirrorsToConsole(false);
    const auto points = speakerPoints(5400, 256, 20, 5400);
    const AHCClustering clustering;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clustering.cluster(points, 0.6));
    }
}
BENCHMARK(BM_AHCClusterMeeting)->Unit(benchmark::kSecond)->Iterations(2);

// VBx over 5400 PLDA features of 128 values from a warm start of twenty clusters, each a fifth wrong.
void BM_VBxRefine(benchmark::State& state) {
    AppLogger::setMirrorsToConsole(false);
    const auto features = speakerPoints(5400, 128, 20, 128);
    std::vector<int> warmStart(features.size());
    for (std::size_t row = 0; row < warmStart.size(); ++row) {
        warmStart[row] = static_cast<int>((row % 5 == 0 ? row + 1 : row) % 20);
    }
    const VBxClustering vbx(OfflineDiarizerConfig::defaultConfig(), std::vector<double>(128, 1.0));
    for (auto _ : state) {
        const VBxOutput output = vbx.refine(features, warmStart);
        state.counters["iterations"] = static_cast<double>(output.elbos.size());
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_VBxRefine)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
