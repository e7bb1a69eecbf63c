// The benchmarks of the real recognizer. Its weights are the one thing kept between runs, in the user's
// cache unless TAMSEL_TEST_MODEL_CACHE says where, as for the tests of real speech; the script that makes
// its graphs from the published weights is found in the source tree, wherever the program runs.
#include <benchmark/benchmark.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "bench/RealAsr/PeakMemoryChild.h"
#include "tests/Support/ScopedEnvironment.h"

int main(int argc, char** argv) {
    if (!platform::Environment::get(tamsel::testing::testModelCacheVariable)) {
        platform::Environment::set(
            tamsel::testing::testModelCacheVariable,
            (platform::StandardDirectories::caches() / "tamsel-voice" / "test-models").string());
    }
    if (!platform::Environment::get("TAMSEL_FIXTURES")) {
        platform::Environment::set("TAMSEL_FIXTURES", TEST_FIXTURES_FOLDER);
    }
    // The memory benchmark runs each of its cases in a fresh copy of this program.
    if (const auto status = tamsel::bench::PeakMemoryChild::runIfAsked(argc, argv)) {
        return *status;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
