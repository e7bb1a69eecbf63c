#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Sha256.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Audio/SileroWindowBackend.h"
#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/PyannoteSegmentationExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/ModelPinsFile.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::filesBelow;
using tamsel::testing::readFile;
using tamsel::testing::vadBundle;
using tamsel::testing::writeFile;

const std::string exportRepo(SileroVadExport::repository);
const std::string graphPath(SileroVadExport::entry().files.front().remotePath);

// The `vad` entry with its graph's size published.
LinuxModelEntry publishedAs(std::int64_t bytes) {
    LinuxModelEntry entry = SileroVadExport::entry();
    entry.files.front().bytes = bytes;
    return entry;
}

class LinuxModelDownloadTest : public tamsel::testing::HubTest {
protected:
    LinuxModelDownloadTest() { environment_.unset(LinuxModelSet::selectionVariable); }

    fs::path folder() const { return modelsRoot() / "silero-vad"; }
    fs::path bundle() const { return folder() / vadBundle; }
    fs::path cachedGraph() const { return bundle() / std::string(SileroVadExport::graphFile); }

    DownloadProgressHandler recorder() {
        return [this](const DownloadProgress& progress) {
            std::lock_guard guard(mutex_);
            reports_.push_back(progress);
        };
    }
    void download(const LinuxModelEntry& entry) {
        LinuxModelDownloader::download(entry, modelsRoot(), ModelNames::getRequiredModelNames(Repo::vad, {}),
                                       unwatchedConfig(), recorder(), std::nullopt, context());
    }
    // What a download failure says, or "" when it succeeds.
    std::string failure(const LinuxModelEntry& entry) {
        try {
            download(entry);
        } catch (const DownloadError& error) {
            return error.errorDescription();
        }
        return "";
    }

    std::mutex mutex_;
    std::vector<DownloadProgress> reports_;
};

TEST_F(LinuxModelDownloadTest, TheDetectorsRepositoryComesFromItsExportAndBecomesItsBundle) {
    const std::string graph(5000, 'g');
    hub_.addFile(exportRepo, graphPath, graph);
    // A description beside the graph is never taken: ours is written after the download.
    hub_.addFile(exportRepo, "onnx/tamsel-model.json", "{\"backend\": \"elsewhere\"}");

    ModelHub::download(Repo::vad, modelsRoot(), std::nullopt, {}, unwatchedConfig(), recorder(), std::nullopt,
                       context());

    EXPECT_EQ(readFile(cachedGraph()), graph);
    EXPECT_EQ(platform::ModelManifest::readBundle(bundle()), SileroVadExport::bundleManifest(graph.size()));
    EXPECT_EQ(filesBelow(folder()),
              (std::vector<std::string>{vadBundle + "/coremldata.bin", vadBundle + "/silero_vad.onnx",
                                        vadBundle + "/tamsel-model.json"}));
    // Fetched by name: no listing, one transfer.
    ASSERT_EQ(hub_.requests().size(), 1u);
    EXPECT_EQ(hub_.requests().front().path,
              tamsel::testing::LoopbackHubServer::resolvePath(exportRepo, graphPath));
    EXPECT_EQ(reports_.back(), DownloadProgress(0.5, DownloadPhase::downloading(1, 1)));
    EXPECT_EQ(
        logLines("DownloadUtils"),
        (std::vector<std::string>{"Downloading silero-vad from HuggingFace...", "Found 1 files to download",
                                  "Downloaded 1/1 files", "Downloaded all required models for silero-vad"}));
}

// With no size published, the graph's own transfer moves the progress across its share as it arrives,
// against the length the hub announces.
TEST_F(LinuxModelDownloadTest, AGraphWithoutAPublishedSizeMovesTheProgressWhileItArrives) {
    hub_.addGeneratedFile(exportRepo, graphPath, 4 << 20);
    download(SileroVadExport::entry());
    ASSERT_FALSE(reports_.empty());
    EXPECT_TRUE(std::ranges::any_of(reports_, [](const DownloadProgress& report) {
        return report.fractionCompleted > 0 && report.fractionCompleted < 0.5 &&
               report.phase == DownloadPhase::downloading(0, 1);
    }));
    EXPECT_TRUE(std::ranges::is_sorted(reports_, {}, &DownloadProgress::fractionCompleted));
    EXPECT_EQ(reports_.back(), DownloadProgress(0.5, DownloadPhase::downloading(1, 1)));
}

// A revision pinned for the export's repository is the one fetched, and marks the folder.
TEST_F(LinuxModelDownloadTest, ARevisionPinnedForTheExportIsFetchedAndMarksTheFolder) {
    const std::string commit = "0123456789abcdef0123456789abcdef01234567";
    const auto saved = ModelRegistry::revisionOverrides();
    ModelRegistry::setRevisionOverrides({{exportRepo, commit}});
    const std::shared_ptr<void> restore(nullptr,
                                        [saved](void*) { ModelRegistry::setRevisionOverrides(saved); });
    hub_.addFile(exportRepo, graphPath, "pinned", {}, commit);

    download(SileroVadExport::entry());

    EXPECT_EQ(readFile(cachedGraph()), "pinned");
    EXPECT_EQ(readFile(folder() / ".sonqua-revision"), commit + "\n");
}

// A graph cut short, or longer than published, fails naming it after every attempt, and leaves neither the
// file nor a bundle.
TEST_F(LinuxModelDownloadTest, AGraphOfAnotherSizeThanPublishedFailsNamingItAndLeavesNothing) {
    using namespace std::chrono_literals;
    hub_.addFile(exportRepo, graphPath, "g");
    for (const std::int64_t served : {4000, 6000}) {
        SCOPED_TRACE(served);
        hub_.replaceFile(exportRepo, graphPath, std::string(static_cast<std::size_t>(served), 'g'));
        auto said = start([this] { return failure(publishedAs(5000)); });
        for (const auto wait : {1s, 2s, 4s}) {
            advanceWhenParked(wait);
        }
        const std::string description = said.get();
        EXPECT_NE(description.find(graphPath), std::string::npos) << description;
        EXPECT_NE(description.find(fmt::format("expected 5000 bytes, got {}", served)), std::string::npos)
            << description;
        EXPECT_EQ(filesBelow(folder()), std::vector<std::string>{});
    }
}

TEST_F(LinuxModelDownloadTest, ACachedGraphOfAnotherSizeThanPublishedIsFetchedAgain) {
    const std::string graph(5000, 'g');
    hub_.addFile(exportRepo, graphPath, graph);
    writeFile(cachedGraph(), std::string(100, 'x'));

    download(publishedAs(5000));

    EXPECT_EQ(readFile(cachedGraph()), graph);
    EXPECT_EQ(warnings("DownloadUtils"), std::vector<std::string>{fmt::format(
                                             "Fetching {}/silero_vad.onnx again: it has 100 bytes where "
                                             "5000 are published",
                                             vadBundle)});
}

// A cached graph of another size than published is replaced only by a whole, checked copy: where none can be
// had (the hub out of reach, the file refused, other bytes served), the copy that was there stays as it was
// and the bundle is made with it, so that a cache that worked keeps working.
TEST_F(LinuxModelDownloadTest, ACachedGraphOfAnotherSizeStaysWhenNoWholeReplacementArrives) {
    using tamsel::testing::LoopbackHubServer;
    using tamsel::testing::LoopbackRequest;
    using namespace std::chrono_literals;
    const std::string resolved = LoopbackHubServer::resolvePath(exportRepo, graphPath);
    struct FaultCase {
        const char* name;
        LoopbackHubServer::Tweak fault;
        // The back-offs the retries wait for.
        std::vector<std::chrono::seconds> waits;
    };
    const std::vector<FaultCase> cases{
        {"hub out of reach",
         [](const LoopbackRequest&, LoopbackHubServer::Response& r) { r.unanswered = true; },
         {1s, 2s, 4s}},
        {"refused", [](const LoopbackRequest&, LoopbackHubServer::Response& r) { r.setStatus(404); }, {}},
        {"served at another size",
         [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
             r.setBody(std::string(4000, 'y'), "application/octet-stream");
         },
         {1s, 2s, 4s}},
    };
    const std::string cached(100, 'x');
    hub_.addFile(exportRepo, graphPath, std::string(5000, 'g'));
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        writeFile(cachedGraph(), cached);
        hub_.always(resolved, c.fault);

        auto result = start([&] { return failure(publishedAs(5000)); });
        for (const auto wait : c.waits) {
            advanceWhenParked(wait);
        }
        EXPECT_EQ(result.get(), "");
        EXPECT_EQ(readFile(cachedGraph()), cached);
        EXPECT_EQ(platform::ModelManifest::readBundle(bundle()),
                  SileroVadExport::bundleManifest(cached.size()));
        EXPECT_EQ(filesBelow(folder()),
                  (std::vector<std::string>{vadBundle + "/coremldata.bin", vadBundle + "/silero_vad.onnx",
                                            vadBundle + "/tamsel-model.json"}));
        const std::vector<std::string> lines = warnings("DownloadUtils");
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().starts_with(fmt::format(
            "Keeping the cached {}/silero_vad.onnx: its replacement could not be fetched: ", vadBundle)))
            << lines.back();
    }
}

// Where nothing pins a file, what the hub announced and the first download verified is kept beside it; a
// later download or repair of the same file at the same revision is checked against that, so that a mirror
// whose bytes changed is noticed, and a cached copy cut short is fetched again.
TEST_F(LinuxModelDownloadTest, WhatTheHubAnnouncedAtTheFirstDownloadChecksTheLaterOnes) {
    const std::string graph(5000, 'g');
    platform::Sha256 hash;
    hash.update(graph);
    const std::string digest = hash.finishHex();
    using tamsel::testing::LoopbackHubServer;
    const std::string resolved = LoopbackHubServer::resolvePath(exportRepo, graphPath);
    hub_.addFile(exportRepo, graphPath, graph);
    hub_.enqueue(resolved,
                 [&](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                     response.setHeader("X-Linked-Size", "5000");
                     response.setHeader("X-Linked-Etag", "\"" + digest + "\"");
                 });
    const LinuxModelEntry entry = SileroVadExport::entry();
    ASSERT_LT(entry.files.front().bytes, 0);
    download(entry);
    const nlohmann::json record = nlohmann::json::parse(readFile(folder() / ".sonqua-announced.json"));
    EXPECT_EQ(
        record,
        nlohmann::json::parse(fmt::format(
            R"([{{"repository": "{}", "revision": "{}", "file": "{}", "bytes": 5000, "sha256": "{}"}}])",
            exportRepo, LinuxModelDownloader::revision(entry), graphPath, digest)));

    // The mirror now serves other bytes and announces nothing: a repair refuses them and keeps nothing.
    fs::remove(cachedGraph());
    hub_.replaceFile(exportRepo, graphPath, std::string(5000, 'x'));
    const std::string refused = failure(entry);
    EXPECT_NE(refused.find("where " + digest + " is expected"), std::string::npos) << refused;
    EXPECT_FALSE(fs::exists(cachedGraph()));

    // Served as before, a copy cut short is found by the size recorded and fetched again.
    hub_.replaceFile(exportRepo, graphPath, graph);
    writeFile(cachedGraph(), std::string(100, 'g'));
    download(entry);
    EXPECT_EQ(readFile(cachedGraph()), graph);
    EXPECT_EQ(hub_.requestsFor(resolved).size(), 3u);
}

// A load that still fails after its repair is diagnosed from the folder as the repair leaves it (what it
// could not fetch again put back) and from what the hub announced at the first download.
TEST_F(LinuxModelDownloadTest, TheGiveUpDiagnosisReadsTheFilesAsTheyAreAndTheAnnouncedRecord) {
    using tamsel::testing::LoopbackHubServer;
    using tamsel::testing::LoopbackRequest;
    using namespace std::chrono_literals;
    const std::string resolved = LoopbackHubServer::resolvePath(exportRepo, graphPath);
    const LinuxModelEntry entry = SileroVadExport::entry();
    const std::string revision = LinuxModelDownloader::revision(entry);
    const auto record = [&](std::int64_t bytes, const std::string& sha256) {
        writeFile(
            folder() / ".sonqua-announced.json",
            fmt::format(
                R"([{{"repository": "{}", "revision": "{}", "file": "{}", "bytes": {}, "sha256": "{}"}}])",
                exportRepo, revision, graphPath, bytes, sha256));
    };
    std::optional<tamsel::testing::ModelPinsFile> pins;
    struct DiagnosisCase {
        const char* name;
        // Caches the bundle, then serves what the repair meets.
        std::function<void()> arrange;
        std::vector<std::chrono::seconds> waits;
        std::string diagnosis;
        // The cached graph's size afterwards: the repair took nothing away.
        std::uintmax_t graphBytes;
    };
    const std::vector<DiagnosisCase> cases{
        {"the hub out of reach while the bundle is set aside",
         [&] {
             // Pinned, as the recognizer's files are.
             pins.emplace();
             pins->pin(exportRepo, graphPath, std::string(5000, 'g'));
             hub_.addFile(exportRepo, graphPath, std::string(5000, 'g'));
             download(entry);
             // Every attempt of the repair's download goes unanswered.
             for (int attempt = 0; attempt < 4; ++attempt) {
                 hub_.enqueue(resolved, [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                     r.unanswered = true;
                 });
             }
         },
         {1s, 2s, 4s},
         "Load still failing but all 1 required silero-vad files match their published HuggingFace sizes "
         "\u2014 "
         "the download is intact and re-downloading cannot fix this. The model likely cannot run on this "
         "hardware/OS; try a different precision or variant.",
         5000},
        {"a graph of its published size damaged in place, the hub out of reach",
         [&] {
             pins.emplace();
             pins->pin(exportRepo, graphPath, std::string(5000, 'g'));
             hub_.addFile(exportRepo, graphPath, std::string(5000, 'g'));
             download(entry);
             writeFile(cachedGraph(), std::string(5000, 'x'));
             for (int attempt = 0; attempt < 4; ++attempt) {
                 hub_.enqueue(resolved, [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                     r.unanswered = true;
                 });
             }
         },
         {1s, 2s, 4s},
         fmt::format("Load still failing and 1 silero-vad file(s) have their published size but not their "
                     "published SHA-256 \u2014 the cached copy is damaged and is fetched again at the next "
                     "load that reaches the hub: {}/silero_vad.onnx",
                     vadBundle),
         5000},
        {"the graph refused by its announced digest",
         [&] {
             hub_.addFile(exportRepo, graphPath, std::string(1000, 'g'));
             download(entry);
             record(2327524, std::string(64, 'a'));
             hub_.addGeneratedFile(exportRepo, graphPath, 2327524);
         },
         {},
         fmt::format(
             "Load still failing and 1 silero-vad file(s) are smaller than their published HuggingFace "
             "size \u2014 the cache is truncated; clear it (remove {}) and re-download: {}/silero_vad.onnx "
             "(1000/2327524 bytes)",
             folder().string(), vadBundle),
         1000},
    };
    for (const DiagnosisCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder());
        pins.reset();
        c.arrange();
        // A description that does not read fails the load, and the repair sets the bundle aside.
        writeFile(bundle() / "tamsel-model.json", "{ not json");
        auto result = start([&] {
            try {
                ModelHub::loadModels(Repo::vad, {vadBundle}, modelsRoot(), platform::ComputeUnits::cpuOnly,
                                     std::nullopt, unwatchedConfig(), {}, context());
            } catch (const std::exception&) {
                return true;
            }
            return false;
        });
        for (const auto wait : c.waits) {
            advanceWhenParked(wait);
        }
        EXPECT_TRUE(result.get());
        const std::vector<std::string> lines = logLines("DownloadUtils");
        EXPECT_NE(std::ranges::find(lines, c.diagnosis), lines.end()) << ::testing::PrintToString(lines);
        EXPECT_EQ(fs::file_size(cachedGraph()), c.graphBytes);
    }
}

TEST_F(LinuxModelDownloadTest, ARequiredNameTheEntryDoesNotMakeFailsBeforeAnyTransfer) {
    hub_.addFile(exportRepo, graphPath, "g");
    try {
        LinuxModelDownloader::download(SileroVadExport::entry(), modelsRoot(), {vadBundle, "vocab.json"},
                                       unwatchedConfig(), {}, std::nullopt, context());
        FAIL() << "a name the entry does not make was downloaded";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), DownloadError::modelNotFound("vocab.json").errorDescription());
    }
    EXPECT_TRUE(hub_.requests().empty());
}

// The diarizers' segmentation graph served cut short fails naming its path and published size after every
// attempt, and leaves neither the file nor a bundle.
TEST_F(LinuxModelDownloadTest, ASegmentationGraphCutShortFailsNamingItAndLeavesNothing) {
    using namespace std::chrono_literals;
    using Segmentation = PyannoteSegmentationExport;
    hub_.addFile(std::string(Segmentation::repository), std::string(Segmentation::remoteGraph),
                 std::string(1000, 'g'), {}, std::string(Segmentation::revision));
    const fs::path diarizerFolder = modelsRoot() / "speaker-diarization";
    auto said = start([this] {
        try {
            LinuxModelDownloader::download(Segmentation::entry(), modelsRoot(),
                                           {std::string(ModelNames::Diarizer::segmentationFile)},
                                           unwatchedConfig(), {}, std::nullopt, context());
        } catch (const DownloadError& error) {
            return error.errorDescription();
        }
        return std::string();
    });
    for (const auto wait : {1s, 2s, 4s}) {
        advanceWhenParked(wait);
    }
    const std::string description = said.get();
    EXPECT_NE(description.find(std::string(Segmentation::remoteGraph)), std::string::npos) << description;
    EXPECT_NE(description.find("expected 5986908 bytes, got 1000"), std::string::npos) << description;
    EXPECT_EQ(filesBelow(diarizerFolder), std::vector<std::string>{".sonqua-revision"});
}

// A network no export stands in for fails by name before any transfer, unless the folder already holds it
// at the entry's revision: then it is kept as it is and only the exported bundles are made.
TEST_F(LinuxModelDownloadTest, ANameWithoutExportIsTakenFromTheFolderOrFailsBeforeAnyTransfer) {
    using Segmentation = PyannoteSegmentationExport;
    LinuxModelEntry entry = Segmentation::entry();
    for (LinuxModelFile& file : entry.files) {
        file.bytes = 5000;
    }
    hub_.addFile(std::string(Segmentation::repository), std::string(Segmentation::remoteGraph),
                 std::string(5000, 'g'), {}, std::string(Segmentation::revision));
    const std::string segmentation(ModelNames::Diarizer::segmentationFile);
    const std::string embedding(ModelNames::Diarizer::embeddingFile);
    const auto fetch = [&](const std::set<std::string>& required) {
        LinuxModelDownloader::download(entry, modelsRoot(), required, unwatchedConfig(), {}, std::nullopt,
                                       context());
    };
    try {
        fetch({segmentation, embedding});
        FAIL() << "a network without export was made";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), DownloadError::modelNotFound(embedding).errorDescription());
    }
    EXPECT_TRUE(hub_.requests().empty());

    fetch({segmentation});
    const fs::path folder = modelsRoot() / "speaker-diarization";
    writeFile(folder / embedding / "coremldata.bin", "placed");
    fetch({segmentation, embedding});
    EXPECT_EQ(readFile(folder / embedding / "coremldata.bin"), "placed");
    EXPECT_EQ(platform::ModelManifest::readBundle(folder / segmentation),
              Segmentation::chunkedManifest(5000));
}

// With the real network: the detector downloads, loads and runs its bundle; a graph damaged in the cache
// fails the next load naming the graph, and is fetched again.
TEST_F(LinuxModelDownloadTest, TheDetectorFetchesItsGraphAgainWhenTheCachedOneIsDamaged) {
    const auto graph = tamsel::testing::fetchedOnnxFixture("silero_vad.onnx");
    if (!graph) {
        GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
    }
    hub_.addFile(exportRepo, graphPath, readFile(*graph));
    VadConfig config;
    config.computeUnits = platform::ComputeUnits::cpuOnly;
    const fs::path base = modelsRoot().parent_path() / (modelsRoot().filename().string() + "-base");
    const fs::path cached =
        base / "Models" / "silero-vad" / vadBundle / std::string(SileroVadExport::graphFile);
    {
        VadManager manager(config, base, {}, context());
        EXPECT_LT(manager.processChunk(std::vector<float>(4096, 0.0f)).probability, 0.1f);
    }
    fs::resize_file(cached, fs::file_size(cached) / 2);

    VadManager manager(config, base, {}, context());
    EXPECT_EQ(fs::file_size(cached), fs::file_size(*graph));
    EXPECT_LT(manager.processChunk(std::vector<float>(4096, 0.0f)).probability, 0.1f);
    const auto said = warnings("DownloadUtils");
    ASSERT_FALSE(said.empty());
    EXPECT_TRUE(said.front().starts_with("First load failed: ")) << said.front();
    EXPECT_NE(said.front().find("silero_vad.onnx"), std::string::npos) << said.front();
    fs::remove_all(base);
}

// How many descriptors of this process have `file` open.
int openDescriptorsOf(const fs::path& file) {
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code unreadable;
        count += fs::read_symlink(entry->path(), unreadable) == file ? 1 : 0;
    }
    return count;
}

// Two loads of one cache folder (two copies of the app on one data folder, or the app beside a test run)
// take turns over the whole bundle: while one repairs it, the other neither sets it aside nor writes it,
// and afterwards finds it whole without a transfer of its own.
TEST_F(LinuxModelDownloadTest, TwoLoadsOfOneFolderTakeTurnsWhileOneRepairsTheBundle) {
    using namespace std::chrono_literals;
    const auto graph = tamsel::testing::fetchedOnnxFixture("silero_vad.onnx");
    if (!graph) {
        GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
    }
    const std::string bytes = readFile(*graph);
    const std::string resolved = tamsel::testing::LoopbackHubServer::resolvePath(exportRepo, graphPath);
    hub_.addFile(exportRepo, graphPath, bytes);
    // The detector's own back end, so that the load checks the graph as the detector's load does.
    SileroWindowBackend::registerOnce();
    const auto load = [this] {
        return ModelHub::loadModels(Repo::vad, {vadBundle}, modelsRoot(), platform::ComputeUnits::cpuOnly,
                                    std::nullopt, unwatchedConfig(), {}, context());
    };
    load();
    const std::vector<std::string> whole = filesBelow(folder());
    fs::resize_file(cachedGraph(), bytes.size() / 2);
    hub_.enqueue(resolved,
                 [](const tamsel::testing::LoopbackRequest&,
                    tamsel::testing::LoopbackHubServer::Response& response) { response.stallAfter = 1000; });

    auto repairing = start(load);
    ASSERT_TRUE(hub_.waitForStalls(1, 60s));
    auto other = start(load);
    // The other waits for the folder: its lock file is open twice, the holder's and the waiter's.
    ASSERT_TRUE(tamsel::testing::waitUntil(
        [&] { return openDescriptorsOf(RepositoryLock::lockFile(folder())) == 2; }, 60s, 5ms));
    hub_.releaseStalls();

    EXPECT_TRUE(repairing.get().at(vadBundle));
    EXPECT_TRUE(other.get().at(vadBundle));
    EXPECT_EQ(readFile(cachedGraph()), bytes);
    EXPECT_EQ(filesBelow(folder()), whole);
    // The first download and the repair's: the other load fetched nothing.
    EXPECT_EQ(hub_.requestsFor(resolved).size(), 2u);
}

// The hub's own export, downloaded by name into the user's model cache (kept between runs), runs as the
// detector on silence.
TEST(LinuxModelSetHubTest, TheDetectorRunsOnTheHubsExport) {
    if (!tamsel::testing::fetchedOnnxFixture("silero_vad.onnx")) {
        GTEST_SKIP() << "ONNX Runtime was not fetched: run scripts/install-deps";
    }
    tamsel::testing::ScopedEnvironment environment;
    for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL", LinuxModelSet::selectionVariable}) {
        environment.unset(name);
    }
    // The skip is the test's one line of output.
    const bool mirrors = AppLogger::mirrorsToConsole();
    AppLogger::setMirrorsToConsole(false);
    const std::shared_ptr<void> restoreMirrors(nullptr,
                                               [mirrors](void*) { AppLogger::setMirrorsToConsole(mirrors); });
    VadConfig config;
    config.computeUnits = platform::ComputeUnits::cpuOnly;
    try {
        VadManager manager(config);
        EXPECT_LT(manager.processChunk(std::vector<float>(4096, 0.0f)).probability, 0.1f);
    } catch (...) {
        if (!tamsel::testing::hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %s is not reachable from this machine\n", exportRepo.c_str());
        GTEST_SKIP();
    }
}

} // namespace
} // namespace sonqua
