/*
 * Checks how the pair of diarizer models is found, downloaded, repaired and loaded, using a
 * loopback hub instead of the network. The fixture publishes scripted bundles on that hub, and the
 * tests download them into a temporary models folder, then inspect the files, the requests the hub
 * received and the log. The number of folder listings tells how many times a download went to the
 * hub. Loading from local bundles and building from models already loaded are tested without a
 * download.
 */
#include "Sonqua/Diarizer/Chunked/DiarizerModels.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/DiarizerError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedChunkedDiarizerModels.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::ScriptedChunkedDiarizerModels;

constexpr const char* diarizerHubRepo = "Ravensk/speaker-diarization-coreml";

// The loopback hub publishes the scripted pair at the catalogue's pinned revision.
class DiarizerModelsTest : public tamsel::testing::HubTest {
protected:
    DiarizerModelsTest() {
        // The members are constructed before this body runs, so the scripted bundles are already
        // on disk. Taking the revision from the catalogue entry keeps the published path equal to
        // the one a download asks for.
        hub_.addFolder(diarizerHubRepo, "", published_.folder(), Repo(Repo::diarizer).revision());
    }

    // The folder name is fixed: a download uses the parent of the directory it is given. Passing
    // this folder itself therefore leads back to it.
    fs::path cacheFolder() const { return modelsRoot() / "speaker-diarization"; }
    DiarizerModels downloadInto(const fs::path& directory) const {
        return DiarizerModels::download(directory,
                                        platform::ModelConfiguration{.computeUnits = ComputeUnits::cpuOnly});
    }
    std::size_t listings() const {
        return hub_.requestsFor(LoopbackHubServer::treePath(diarizerHubRepo, Repo(Repo::diarizer).revision()))
            .size();
    }

    ScriptedChunkedDiarizerModels published_;
};

TEST_F(DiarizerModelsTest, DefaultComputeUnitsFollowCIAtEachCall) {
    // The variable changes between two calls in one process, so a value remembered from the first
    // call would fail the second check.
    environment_.set("CI", "true");
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    environment_.unset("CI");
    EXPECT_EQ(DiarizerModels::defaultConfiguration().computeUnits, ComputeUnits::all);
    EXPECT_TRUE(DiarizerModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
    EXPECT_EQ(DiarizerModels::requiredModelNames(),
              (std::set<std::string>{"pyannote_segmentation.mlmodelc", "wespeaker_v2.mlmodelc"}));
}

TEST_F(DiarizerModelsTest, ACallerFolderPutsTheCacheInItsParentWithTheGivenComputeUnits) {
    const DiarizerModels models = downloadInto(modelsRoot() / "chosen");
    EXPECT_TRUE(fs::exists(cacheFolder() / "pyannote_segmentation.mlmodelc"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "wespeaker_v2.mlmodelc"));
    // The directory named by the caller is not created, as it serves only to locate its parent.
    EXPECT_FALSE(fs::exists(modelsRoot() / "chosen"));
    ASSERT_TRUE(models.segmentationModel && models.embeddingModel);
    EXPECT_EQ(models.segmentationModel->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(models.embeddingModel->url(), cacheFolder() / "wespeaker_v2.mlmodelc");
    EXPECT_GE(models.compilationDuration, 0.0);
    EXPECT_EQ(listings(), 1u);
}

TEST_F(DiarizerModelsTest, ADamagedCacheIsPurgedAndFetchedOnceMore) {
    downloadInto(cacheFolder());
    // Opening the stream truncates the description file, and the temporary closes at the end of
    // the statement, so the damage is on disk before the next load.
    std::ofstream(cacheFolder() / "wespeaker_v2.mlmodelc" /
                  std::string(platform::ModelManifest::descriptionFileName))
        << "{ not json";
    const DiarizerModels models = downloadInto(cacheFolder());
    EXPECT_TRUE(models.embeddingModel);
    // One listing belongs to the first download and one to the fetch after the purge. A third
    // would mean that the retry had repeated.
    EXPECT_EQ(listings(), 2u);
    const auto lines = logLines("DownloadUtils");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("First load failed: "); }),
              1);
}

TEST_F(DiarizerModelsTest, OfflineMissingModelsPurgeNothing) {
    // This file stands witness: a purge of the cache folder would take it along.
    tamsel::testing::writeFile(cacheFolder() / "notes.txt", "kept");
    HFClient::setOfflineMode(true);
    EXPECT_THROW(downloadInto(cacheFolder()), DownloadError);
    EXPECT_TRUE(fs::exists(cacheFolder() / "notes.txt"));
    EXPECT_TRUE(hub_.requests().empty());
    const auto lines = logLines("DownloadUtils");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Offline mode: load failed and re-download blocked. "))
        << lines.back();
}

TEST_F(DiarizerModelsTest, AHubResultWithoutTheEmbeddingModelIsAFailedDownload) {
    const auto segmentation = platform::Model::load(published_.segmentationBundle());
    try {
        // The map lacks one of the two required names, which must raise an error and not return a
        // pair with a null model.
        DiarizerModels::fromLoadedModels({{"pyannote_segmentation.mlmodelc", segmentation}}, 1.0);
        ADD_FAILURE() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::modelDownloadFailed);
        EXPECT_STREQ(error.what(), "Failed to download required models.");
    }
}

TEST_F(DiarizerModelsTest, LocalBundlesLoadWithTheConfigurationAsGiven) {
    // These units differ from the defaults and from the other tests' CPU-only choice, so finding
    // them on the model proves they came from the argument.
    const DiarizerModels models =
        DiarizerModels::load(published_.segmentationBundle(), published_.embeddingBundle(),
                             platform::ModelConfiguration{.computeUnits = ComputeUnits::cpuAndGPU});
    EXPECT_EQ(models.embeddingModel->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    // A missing local bundle surfaces as the platform's own error, and the empty request list
    // shows that loading does not fall back to the hub.
    EXPECT_THROW(DiarizerModels::load(published_.segmentationBundle(), modelsRoot() / "missing.mlmodelc"),
                 platform::Error);
    EXPECT_TRUE(hub_.requests().empty());
}

} // namespace
} // namespace sonqua
