// Throughput of the model download path against a loopback hub: a generated file (never held whole
// in memory on either side) streamed through FileDownloader::ensure into a temporary folder. The
// peak resident memory is reported beside the rate, to show that it does not grow with file size.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;

// Times repeated downloads of two generated files from a local server created on first use. The
// benchmark calls hub() before anything else, because that call registers the files and redirects
// the registry address. Each pass then downloads one file, checks its size and deletes it with the
// clock stopped, so the next pass has to fetch it again.
constexpr const char* repo = "Ravensk/bench-coreml";

LoopbackHubServer& hub() {
    static const auto server = [] {
        auto created = std::make_unique<LoopbackHubServer>();
        for (std::int64_t mebibytes : {32, 256})
            created->addGeneratedFile(repo, std::to_string(mebibytes) + ".bin", mebibytes << 20);
        // Must happen before the first download, or requests would not be directed to the loopback
        // server.
        platform::Environment::set("REGISTRY_URL", created->baseURL());
        sonqua::AppLogger::setMirrorsToConsole(false);
        return created;
    }();
    return *server;
}

// An unavailable reading becomes -1, which cannot be mistaken for a real size.
double mebibytes(std::optional<std::uint64_t> bytes) {
    return bytes ? static_cast<double>(*bytes) / (1 << 20) : -1;
}

void BM_FileDownloaderEnsure(benchmark::State& state) {
    // Called for its side effects, ahead of the loop so that server setup is not timed.
    hub();
    const std::int64_t size = state.range(0) << 20;
    const sonqua::RemoteFile file{std::to_string(state.range(0)) + ".bin", size};
    const auto residentBefore = sonqua::SystemInfo::currentResidentMemoryBytes();
    tamsel::testing::TemporaryDirectory folder;
    const fs::path destination = folder.path() / file.path;
    for (auto _ : state) {
        const auto outcome =
            sonqua::FileDownloader::ensure(file, repo, destination, "main", std::nullopt,
                                           sonqua::DownloadConfig::defaultConfig(), std::nullopt, nullptr);
        benchmark::DoNotOptimize(outcome);
        // The size check and the removal are not part of the download. Without the removal, the
        // next pass would find a file already at the destination.
        state.PauseTiming();
        if (fs::file_size(destination) != static_cast<std::uintmax_t>(size))
            state.SkipWithError("incomplete download");
        fs::remove(destination);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["rss_before_MiB"] = mebibytes(residentBefore);
    state.counters["rss_after_MiB"] = mebibytes(sonqua::SystemInfo::currentResidentMemoryBytes());
    state.counters["peak_rss_MiB"] = mebibytes(sonqua::SystemInfo::peakResidentMemoryBytes());
}
// Wall time is used because CPU time would leave out the waits on the socket. A new size here also
// needs a file in hub().
BENCHMARK(BM_FileDownloaderEnsure)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
