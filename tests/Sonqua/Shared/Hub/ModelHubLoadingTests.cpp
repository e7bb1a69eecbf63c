/*
 * Runs ModelHub's load, repair, size diagnosis and cache clearing against a loopback hub and a
 * temporary models folder. The fixture writes one small bundle and has the hub serve it. A test
 * that wants a local cache copies the same bundle there first, and may then damage it. Loads go
 * through handlers that count their attempts and either open the cached bundle or throw a chosen
 * error. The tests then judge the outcome by that count, the progress reports, the requests the
 * hub saw, the log lines and the files left on disk.
 */
#include "Sonqua/Shared/Hub/ModelHub.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FakeModelBundle.h"

namespace {

namespace fs = std::filesystem;
using platform::MultiArrayDataType;
using sonqua::DownloadError;
using sonqua::DownloadPhase;
using sonqua::DownloadProgress;
using sonqua::ModelHub;
using sonqua::Repo;
using tamsel::testing::FakeModelBundle;
using tamsel::testing::vadBundle;
using tamsel::testing::vadRepo;

constexpr Repo vad = Repo::Case::vad;

class ModelHubLoadingTest : public tamsel::testing::HubTest {
protected:
    // The cache is not filled here, so a test that skips fillCache() starts with the model
    // missing. The single input "audio" is the name a successful realLoad() returns.
    ModelHubLoadingTest() {
        // The hub serves a good bundle; the local cache gets a copy where a test wants one.
        const auto bundle = FakeModelBundle()
                                .input("audio", MultiArrayDataType::float32, {1, 4})
                                .output("probability", MultiArrayDataType::float32, {1})
                                .writeCompiled(source_.path(), "silero-vad-unified-256ms-v6.2.1");
        hub_.addFolder(vadRepo, vadBundle, bundle);
    }

    fs::path folder() const { return modelsRoot() / "silero-vad"; }
    fs::path cachedBundle() const { return folder() / vadBundle; }
    // Gives folder() the same layout as source_, with the bundle directory directly inside it. No
    // overwrite option is passed, so a second call over files already there would throw.
    void fillCache() { fs::copy(source_.path(), folder(), fs::copy_options::recursive); }
    // Needs fillCache() first: the stream creates no directories, and a failed open would go
    // unnoticed. Opening truncates the old description, and the temporary stream closes at the end
    // of the statement, so a later load reads the broken text in full.
    void corruptCachedDescription() {
        std::ofstream(cachedBundle() / std::string(platform::ModelManifest::descriptionFileName))
            << "{ not json";
    }

    // The handler keeps a pointer to the fixture and appends to reports_, so it must not be called
    // after the test ends.
    sonqua::DownloadProgressHandler recorder() {
        return [this](const DownloadProgress& progress) { reports_.push_back(progress); };
    }
    // The result type follows the load: a string from realLoad(), an int from failingLoad().
    // Copying the load is harmless to the count, because the lambdas inside reach loads_ through
    // the fixture.
    template <class Load> auto loadWithRecovery(Load load) {
        return ModelHub::loadWithRecovery(vad, modelsRoot(), {vadBundle}, std::nullopt, unwatchedConfig(),
                                          recorder(), load, context());
    }
    // A load of the cached bundle as the recognizers do it.
    std::function<std::string()> realLoad() {
        // Counts before opening the model, so an attempt that throws on a damaged bundle is
        // counted too.
        return [this] {
            ++loads_;
            return platform::Model::load(cachedBundle())
                ->modelDescription()
                .inputDescriptionsByName.begin()
                ->first;
        };
    }
    // Rethrowing from an exception_ptr keeps the error's real type, which ModelHub's choice
    // between keeping and repairing the cache depends on. The lambda never returns normally, so
    // its int result has to be spelled out.
    std::function<int()> failingLoad(std::exception_ptr error) {
        return [this, error]() -> int {
            ++loads_;
            std::rethrow_exception(error);
        };
    }
    std::vector<std::string> lines() const { return logLines("DownloadUtils"); }
    // Compares whole lines, so a message with extra text before or after it does not match.
    bool logged(const std::string& line) const {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // Origin of both the hub's files and the cached copy. Tests damage only the copy, so the hub
    // still has a good bundle to repair from.
    tamsel::testing::TemporaryDirectory source_;
    std::vector<DownloadProgress> reports_;
    int loads_ = 0;
};

TEST_F(ModelHubLoadingTest, ACompleteCacheLoadsWithoutTheNetworkOrProgress) {
    fillCache();
    EXPECT_EQ(loadWithRecovery(realLoad()), "audio");
    EXPECT_EQ(loads_, 1);
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(reports_.empty());
    EXPECT_TRUE(logged("Found silero-vad locally, no download needed"));
}

TEST_F(ModelHubLoadingTest, MissingFilesAreDownloadedBeforeTheLoad) {
    EXPECT_EQ(loadWithRecovery(realLoad()), "audio");
    EXPECT_EQ(loads_, 1);
    ASSERT_FALSE(reports_.empty());
    // Fetching fills only the first half of the scale, and loadWithRecovery() reports nothing for
    // the load itself. Only loadModels() carries progress on to 1.0.
    EXPECT_EQ(reports_.back().fractionCompleted, 0.5);
    EXPECT_TRUE(logged(
        fmt::format("Models missing or incomplete in cache at {}: [\"{}\"]", folder().string(), vadBundle)));
}

TEST_F(ModelHubLoadingTest, ACorruptedCachedBundleIsPurgedAndDownloadedOnce) {
    fillCache();
    corruptCachedDescription();
    EXPECT_EQ(loadWithRecovery(realLoad()), "audio");
    // One attempt fails on the broken description and one succeeds on the fetched copy.
    EXPECT_EQ(loads_, 2);
    const auto all = lines();
    const auto first =
        std::find_if(all.begin(), all.end(), [](auto& l) { return l.starts_with("First load failed: "); });
    // Must stop the test here, since the next check reads the line after `first`.
    ASSERT_NE(first, all.end());
    EXPECT_EQ(*(first + 1), "Deleting cache and re-downloading\u2026");
    // The damaged copy is deleted once the new one is in.
    EXPECT_EQ(all.back(), "Successfully deleted corrupted cache at " + folder().string());
    // A single listing of the repository shows that the repair ran once.
    EXPECT_EQ(hub_.requestsFor(tamsel::testing::LoopbackHubServer::treePath(vadRepo)).size(), 1u);
}

TEST_F(ModelHubLoadingTest, CancelledAndTransientFailuresKeepTheCache) {
    fillCache();
    EXPECT_THROW(loadWithRecovery(failingLoad(std::make_exception_ptr(platform::CancellationError()))),
                 platform::CancellationError);
    EXPECT_THROW(loadWithRecovery(failingLoad(std::make_exception_ptr(
                     platform::TransportError(platform::TransportError::Kind::timedOut)))),
                 platform::TransportError);
    // One attempt for each of the two errors: neither is retried.
    EXPECT_EQ(loads_, 2);
    EXPECT_TRUE(fs::exists(cachedBundle()));
    EXPECT_TRUE(logged("Load cancelled; preserving model cache. The operation was cancelled."));
    EXPECT_TRUE(
        logged("Load failed with transient network error; preserving model cache for resume. The request "
               "timed out."));
    EXPECT_TRUE(hub_.requests().empty());
}

// A runtime that cannot be opened fails every load whatever the files: the cache is left as it is, to the
// modification time of every file, and nothing is fetched.
TEST_F(ModelHubLoadingTest, ARuntimeThatCannotLoadLeavesTheCacheUntouched) {
    fillCache();
    // The walk yields directories as well as files, so comparing the two maps also catches entries
    // that were added, removed or replaced.
    std::map<std::string, fs::file_time_type> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        before[entry.path().string()] = fs::last_write_time(entry.path());
    const auto missing = platform::ModelError::runtimeUnavailable(
        cachedBundle(), "ONNX Runtime (libonnxruntime.so.1) is not installed. Run scripts/install-deps");
    try {
        loadWithRecovery(failingLoad(std::make_exception_ptr(missing)));
        // Without this, a call that threw nothing would skip the catch block and its check.
        FAIL() << "no error";
    } catch (const platform::ModelError& error) {
        EXPECT_STREQ(error.what(), missing.what());
    }
    EXPECT_EQ(loads_, 1);
    std::map<std::string, fs::file_time_type> after;
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        after[entry.path().string()] = fs::last_write_time(entry.path());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hub_.requests().empty());
}

// A repair that cannot fetch the files again (the hub refuses now) puts back what it set aside: it removes
// only what it has fetched anew.
TEST_F(ModelHubLoadingTest, ARepairThatCannotFetchPutsTheFilesBack) {
    fillCache();
    for (const auto& entry : fs::recursive_directory_iterator(cachedBundle())) {
        // Directories are never fetched as such, so only files get a refusal. The listing path is
        // not overridden: the repair can learn what to fetch but gets a 403 for each body.
        if (entry.is_regular_file())
            hub_.always(
                tamsel::testing::LoopbackHubServer::resolvePath(
                    vadRepo, vadBundle + "/" + fs::relative(entry.path(), cachedBundle()).string()),
                [](const tamsel::testing::LoopbackRequest&, tamsel::testing::LoopbackHubServer::Response& r) {
                    r.setBody("Access denied", "text/plain");
                    r.setStatus(403);
                });
    }
    EXPECT_THROW(loadWithRecovery(failingLoad(std::make_exception_ptr(platform::Error("unsupported")))),
                 DownloadError);
    // The repair fails before a second attempt, so the caller sees the download error instead of
    // "unsupported".
    EXPECT_EQ(loads_, 1);
    EXPECT_TRUE(fs::exists(cachedBundle() / "coremldata.bin"));
    EXPECT_FALSE(fs::exists(folder() / ".sonqua-repair"));
    // The hub still refuses every file, so this load can succeed only from the files put back.
    EXPECT_EQ(loadWithRecovery(realLoad()), "audio");
    EXPECT_EQ(loads_, 2);
}

TEST_F(ModelHubLoadingTest, ASecondFailureIsDiagnosedAndThrown) {
    fillCache();
    try {
        loadWithRecovery(failingLoad(std::make_exception_ptr(platform::Error("unsupported operation"))));
        FAIL() << "no error";
    } catch (const platform::Error& error) {
        EXPECT_STREQ(error.what(), "unsupported operation");
    }
    // A plain error does trigger a repair. The hub serves good files, the second attempt fails in
    // the same way, and the load's own error reaches the caller.
    EXPECT_EQ(loads_, 2);
    EXPECT_TRUE(
        logged("Load still failing but all 2 required silero-vad files match their published HuggingFace "
               "sizes \u2014 the download is intact and re-downloading cannot fix this. The model likely "
               "cannot run on this hardware/OS; try a different precision or variant."));
}

TEST_F(ModelHubLoadingTest, TheDiagnosisNamesTruncatedFiles) {
    // The hub now lists this file at 10 bytes, while the cached copy comes from source_ and is
    // shorter, so it counts as truncated.
    hub_.addFile(vadRepo, vadBundle + "/coremldata.bin", "", {.listedSize = 10});
    fillCache();
    ModelHub::logLoadFailureSizeDiagnosis(Repo::vad, modelsRoot(), {vadBundle}, context());
    const auto all = lines();
    ASSERT_FALSE(all.empty());
    // Matches up to the opening bracket only; the text after it is left unchecked.
    EXPECT_TRUE(
        all.back().starts_with("Load still failing and 1 silero-vad file(s) are smaller than their published "
                               "HuggingFace size \u2014 the cache is truncated; clear it (remove " +
                               folder().string() + ") and re-download: " + vadBundle + "/coremldata.bin ("))
        << all.back();
}

TEST_F(ModelHubLoadingTest, OfflineAMissingFileIsNamedAndNothingIsFetchedOrLoaded) {
    sonqua::HFClient::setOfflineMode(true);
    try {
        loadWithRecovery(realLoad());
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        const auto& missing = std::get<DownloadError::ModelMissing>(error.value());
        EXPECT_EQ(missing.missing, std::vector<std::string>{vadBundle});
    }
    // The missing bundle is found before the load is tried.
    EXPECT_EQ(loads_, 0);
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(ModelHubLoadingTest, LoadModelsReportsTheSecondHalfWhileLoading) {
    fillCache();
    const auto models =
        ModelHub::loadModels(Repo::vad, {vadBundle}, modelsRoot(), platform::ComputeUnits::cpuOnly,
                             std::nullopt, unwatchedConfig(), recorder(), context());
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models.at(vadBundle)->configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_TRUE(models.at(vadBundle)->configuration().allowLowPrecisionAccumulationOnGPU);
    // Even with a full cache, loadModels() reports the download half as done, at 0.5 with zero
    // counts. It then names the bundle at 0.5 before loading it, and ends at 1.0 with an empty
    // name.
    EXPECT_EQ(reports_,
              (std::vector<DownloadProgress>{DownloadProgress(0.5, DownloadPhase::downloading(0, 0)),
                                             DownloadProgress(0.5, DownloadPhase::compiling(vadBundle)),
                                             DownloadProgress(1.0, DownloadPhase::compiling(""))}));
    // The exact 0.00 ms holds only while the clock used for the measurement stands still during
    // the load.
    EXPECT_TRUE(lines().back().starts_with("Compiled model " + vadBundle + " in 0.00 ms :: "));

    // An empty list of names is valid: it gives an empty map and still finishes at 1.0. Clearing
    // the reports first keeps the earlier call's final 1.0 from satisfying the check.
    reports_.clear();
    EXPECT_TRUE(ModelHub::loadModels(Repo::vad, {}, modelsRoot(), platform::ComputeUnits::all, std::nullopt,
                                     unwatchedConfig(), recorder(), context())
                    .empty());
    EXPECT_EQ(reports_.back(), DownloadProgress(1.0, DownloadPhase::compiling("")));
}

TEST_F(ModelHubLoadingTest, LoadModelsRepairsACorruptedBundleAndRefusesOffline) {
    fillCache();
    corruptCachedDescription();
    const auto models =
        ModelHub::loadModels(Repo::vad, {vadBundle}, modelsRoot(), platform::ComputeUnits::all, std::nullopt,
                             unwatchedConfig(), recorder(), context());
    EXPECT_EQ(models.size(), 1u);

    // The repair above left a good bundle, which would load without the network, so it has to go
    // before the offline case.
    fs::remove_all(folder());
    sonqua::HFClient::setOfflineMode(true);
    EXPECT_THROW(ModelHub::loadModels(Repo::vad, {vadBundle}, modelsRoot(), platform::ComputeUnits::all,
                                      std::nullopt, unwatchedConfig(), recorder(), context()),
                 DownloadError);
    const auto all = lines();
    // Read from the end, because the log also holds the lines of the repair above.
    EXPECT_EQ(all[all.size() - 2], fmt::format("Offline mode: required models missing at {}: [\"{}\"]",
                                               folder().string(), vadBundle));
    EXPECT_EQ(all.back(),
              fmt::format("Offline mode: load failed and re-download blocked. Sonqua offline mode: "
                          "required models missing for silero-vad: {}",
                          vadBundle));
}

TEST_F(ModelHubLoadingTest, ClearingCaches) {
    fillCache();
    ModelHub::clearCache(Repo::vad, modelsRoot());
    EXPECT_FALSE(fs::exists(folder()));
    // Clearing a folder that is already gone must not throw.
    ModelHub::clearCache(Repo::vad, modelsRoot());
    ModelHub::clearAllCaches();
    EXPECT_EQ(lines().back(), "All model caches cleared");
}

} // namespace
