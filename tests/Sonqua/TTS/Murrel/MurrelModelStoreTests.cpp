/*
 * Checks how the model files are found or downloaded, and how the store loads them and picks a
 * synthesizer for a frame count. Tests either install the scripted bundles straight into the cache
 * folder or leave it empty, so that the files come from the local hub. The hub's request list
 * shows whether the network was used, and the captured log shows how often a bucket was loaded.
 * The store hands out models between loadIfNeeded() and unload().
 */
#include "Sonqua/TTS/Murrel/MurrelModelStore.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "Sonqua/TTS/Murrel/MurrelResourceDownloader.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedMurrelModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

// The micro variant published on a loopback hub, a cache root of the test's own.
class MurrelModelStoreTest : public tamsel::testing::HubTest {
protected:
    MurrelModelStoreTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        models_.write(published_.path());
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            hub_.addFolder("Ravensk/murrel-v2-coreml", "micro/" + entry.path().filename().string(),
                           entry.path());
        }
    }

    fs::path folder() const { return modelsRoot() / "murrel-v2-coreml/micro"; }
    // Puts the bundles where the downloader looks for them, so that a test can start with a
    // complete cache.
    void installLocally() const {
        fs::create_directories(folder());
        models_.write(folder());
    }
    MurrelError failure(const std::function<void()>& call) const {
        try {
            call();
        } catch (const MurrelError& error) {
            return error;
        }
        // The value returned below is a case some tests expect, so it is this recorded failure
        // that makes a call without an error fail the test.
        ADD_FAILURE() << "no error";
        return MurrelError::notInitialized();
    }

    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedMurrelModels models_;
};

TEST_F(MurrelModelStoreTest, AllNineFilesPresentNeedNoRequestAndOneMissingFetchesTheVariant) {
    installLocally();
    EXPECT_EQ(MurrelResourceDownloader::ensureModels(MurrelVariant::micro, modelsRoot()), folder());
    EXPECT_TRUE(hub_.requests().empty());
    const std::vector<std::string> lines = logLines("MurrelResourceDownloader");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "Murrel micro models found in cache at " + folder().string()),
        lines.end());

    // One missing bundle makes the cache incomplete, and the downloader turns to the hub to
    // restore it.
    fs::remove_all(folder() / "synthesizer_f640.mlmodelc");
    MurrelResourceDownloader::ensureModels(MurrelVariant::micro, modelsRoot());
    EXPECT_FALSE(hub_.requests().empty());
    EXPECT_TRUE(fs::exists(folder() / "synthesizer_f640.mlmodelc" / "coremldata.bin"));
}

TEST_F(MurrelModelStoreTest, FrameCountsChooseTheSmallestBucketLoadedOnce) {
    // Nothing is installed here, so loadIfNeeded() has to download first. Asking for a synthesizer
    // before that fails instead of triggering a load.
    MurrelModelStore store(MurrelVariant::micro, modelsRoot(), platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(failure([&] { store.synthesizer(300); }).errorCase(), MurrelError::Case::notInitialized);
    store.loadIfNeeded();
    EXPECT_TRUE(fs::exists(folder() / "encoder.mlmodelc"));
    // A bucket's size is its inclusive upper limit: 256 frames still fit 256, while 257 go to 384.
    // Zero frames take the smallest bucket, and 1025 skip straight to 2048.
    for (const auto& [frames, bucket] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 256}, {256, 256}, {257, 384}, {1025, 2048}, {2048, 2048}}) {
        EXPECT_EQ(store.synthesizer(frames).bucket, bucket) << frames;
    }
    EXPECT_EQ(failure([&] { store.synthesizer(2049); }).description(),
              "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk.");
    const auto first = store.synthesizer(300).model;
    EXPECT_EQ(store.synthesizer(384).model, first);
    const std::vector<std::string> lines = logLines("MurrelModelStore");
    // Bucket 384 has been asked for with 257, 300 and 384 frames by now, yet it was loaded once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Murrel micro synthesizer bucket f384 loaded"), 1);
    EXPECT_EQ(store.encoder()->configuration().computeUnits, platform::ComputeUnits::cpuOnly);

    store.unload();
    EXPECT_EQ(failure([&] { store.encoder(); }).errorCase(), MurrelError::Case::notInitialized);
}

TEST_F(MurrelModelStoreTest, AnEmptyEncoderFolderIsCorruptNotMissing) {
    installLocally();
    fs::remove_all(folder() / "encoder.mlmodelc");
    // The empty folder exists, so the encoder counts as present and the fault shows up at loading,
    // as corruptedModel.
    fs::create_directories(folder() / "encoder.mlmodelc");
    MurrelModelStore store(MurrelVariant::micro, modelsRoot(), platform::ComputeUnits::all);
    const MurrelError error = failure([&] { store.loadIfNeeded(); });
    EXPECT_EQ(error.errorCase(), MurrelError::Case::corruptedModel);
    // What follows the prefix is the loader's own text, so it is left unchecked.
    EXPECT_TRUE(error.description().starts_with("Murrel model encoder.mlmodelc failed to load: "))
        << error.description();
}

} // namespace
} // namespace sonqua
