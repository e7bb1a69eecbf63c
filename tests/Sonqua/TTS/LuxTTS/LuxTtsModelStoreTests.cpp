/*
 * Exercises the path from a published repository through the on-disk cache to loaded models. The
 * fixture publishes scripted models on a local hub, and each test either fills the cache
 * beforehand or lets the store download it. LuxTtsResourceDownloader makes the folder complete,
 * then LuxTtsModelStore loads encoder, decoder and tokenizer together in loadIfNeeded and vocoders
 * one at a time on request. Request counts and log lines show what was really fetched or loaded.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsResourceDownloader.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsTokenizer.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedLuxTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;

const std::string luxRepo = "Ravensk/luxtts-coreml";

// Both variants published on a loopback hub, and a cache root of the test's own.
class LuxTtsModelStoreTest : public tamsel::testing::HubTest {
protected:
    LuxTtsModelStoreTest() {
        // The environment is pinned before any store exists, so the developer's home folder, a CI
        // flag or a chosen variant can't change the outcome.
        environment_.set("HOME", (modelsRoot() / "home").string());
        environment_.unset("CI");
        environment_.unset("SONQUA_LUXTTS_VARIANT");
        models_.write(published_.path(), "gpu");
        models_.write(published_.path(), "ane");
        for (const auto& entry : fs::recursive_directory_iterator(published_.path())) {
            if (entry.is_regular_file()) {
                // Hub names are paths relative to the published folder, such as
                // "gpu/TextEncoder.mlmodelc/...", so a download recreates the same tree under
                // repoFolder().
                hub_.addFile(luxRepo, fs::relative(entry.path(), published_.path()).string(),
                             contents(entry.path()));
            }
        }
    }

    static std::string contents(const fs::path& file) {
        // Binary mode keeps the bytes as they are, since model files are not text.
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    fs::path root() const { return modelsRoot() / "cache"; }
    fs::path repoFolder() const { return root() / "luxtts"; }
    // Counts real loads by their exact log line; fileName is the path inside the repository,
    // variant folder included.
    std::size_t loads(const std::string& fileName) const {
        const std::vector<std::string> lines = logLines("LuxTtsModelStore");
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "Loaded " + fileName));
    }

    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedLuxTtsModels models_;
};

TEST_F(LuxTtsModelStoreTest, ACompleteCacheNeedsNoRequestAndAnyMissingFileDownloads) {
    // Only the gpu variant is written, and that is enough: completeness is judged for the
    // requested variant.
    models_.write(repoFolder(), "gpu");
    EXPECT_EQ(LuxTtsResourceDownloader::ensureModels(root(), "gpu"), repoFolder());
    EXPECT_TRUE(hub_.requests().empty());
    const std::vector<std::string> lines = logLines("LuxTtsResourceDownloader");
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "LuxTTS assets found in cache at " + repoFolder().string()),
        lines.end());

    // The engine never reads config.json, yet a cache without it is incomplete.
    fs::remove(repoFolder() / "config.json");
    EXPECT_EQ(LuxTtsResourceDownloader::ensureModels(root(), "gpu"), repoFolder());
    EXPECT_FALSE(hub_.requests().empty());
    EXPECT_TRUE(fs::exists(repoFolder() / "config.json"));
}

TEST_F(LuxTtsModelStoreTest, AnEmptyCacheIsFilledWithTheVariantAndLoads) {
    LuxTtsModelStore store(root(), "ane");
    store.loadIfNeeded();
    EXPECT_TRUE(fs::exists(repoFolder() / "ane/TextEncoder.mlmodelc"));
    EXPECT_EQ(store.tokenizer()->padId(), 0);
    // Loaded: the second call touches neither hub nor files.
    const std::size_t requests = hub_.requests().size();
    store.loadIfNeeded();
    EXPECT_EQ(hub_.requests().size(), requests);
    EXPECT_EQ(loads("ane/TextEncoder.mlmodelc"), 1U);
}

TEST_F(LuxTtsModelStoreTest, StagesRunOnTheirVariantsComputeUnits) {
    models_.write(repoFolder(), "gpu");
    models_.write(repoFolder(), "ane");
    // A variant with a name the store has no special units for; its folder is a copy of gpu so
    // that it can load.
    fs::create_directories(repoFolder() / "other");
    fs::copy(repoFolder() / "gpu", repoFolder() / "other", fs::copy_options::recursive);
    struct Case {
        std::string variant;
        std::optional<ComputeUnits> override;
        ComputeUnits stages;
        ComputeUnits vocoders;
    };
    // Only "ane" moves the stages to the Neural Engine, and its vocoders still run on CPU and GPU.
    // Any other name gets CPU and GPU throughout, while an explicit override replaces the units of
    // stages and vocoders alike.
    for (const Case& item :
         std::vector<Case>{{"ane", std::nullopt, ComputeUnits::cpuAndNeuralEngine, ComputeUnits::cpuAndGPU},
                           {"gpu", std::nullopt, ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndGPU},
                           {"other", std::nullopt, ComputeUnits::cpuAndGPU, ComputeUnits::cpuAndGPU},
                           {"ane", ComputeUnits::cpuOnly, ComputeUnits::cpuOnly, ComputeUnits::cpuOnly}}) {
        LuxTtsModelStore store(root(), item.variant, item.override);
        store.loadIfNeeded();
        EXPECT_EQ(store.textEncoder()->configuration().computeUnits, item.stages) << item.variant;
        EXPECT_EQ(store.fmDecoder()->configuration().computeUnits, item.stages) << item.variant;
        EXPECT_EQ(store.vocoder(282)->configuration().computeUnits, item.vocoders) << item.variant;
        EXPECT_EQ(store.vocoder(555)->configuration().computeUnits, item.vocoders) << item.variant;
    }
}

TEST_F(LuxTtsModelStoreTest, AVocoderLoadsOnceAndSurvivesNothingButItsFolder) {
    models_.write(repoFolder(), "gpu");
    LuxTtsModelStore store(root(), "gpu");
    try {
        store.textEncoder();
        FAIL() << "no error";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.description(), "LuxTTS is not initialized. Call initialize() first.");
    }
    // Vocoders load on demand, but not before the store has been loaded once.
    EXPECT_THROW(store.vocoder(282), LuxTtsError);
    store.loadIfNeeded();
    const auto first = store.vocoder(282);
    EXPECT_EQ(store.vocoder(282), first);
    EXPECT_EQ(loads("vocoder/Vocoder282.mlmodelc"), 1U);
    // Asking for one bucket must not load the other.
    EXPECT_EQ(loads("vocoder/Vocoder555.mlmodelc"), 0U);
    store.unload();
    EXPECT_THROW(store.fmDecoder(), LuxTtsError);
    EXPECT_THROW(store.tokenizer(), LuxTtsError);
    // After unload the encoder, decoder and tokenizer need a new loadIfNeeded, yet a vocoder is
    // simply loaded again from the known folder. The result is a new model, which the second log
    // line confirms.
    EXPECT_NE(store.vocoder(282), first);
    EXPECT_EQ(loads("vocoder/Vocoder282.mlmodelc"), 2U);
}

TEST_F(LuxTtsModelStoreTest, AFailedLoadLeavesAStoreThatIsNotLoaded) {
    models_.write(repoFolder(), "gpu");
    fs::remove(repoFolder() / "tokens.txt");
    // A directory under the token file's name exists but can't be read as a token list, so the
    // load gets as far as the tokenizer and fails there.
    fs::create_directories(repoFolder() / "tokens.txt");
    LuxTtsModelStore store(root(), "gpu");
    try {
        store.loadIfNeeded();
        FAIL() << "no error";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorCase(), LuxTtsError::Case::tokenizerFailed);
    }
    // The encoder and decoder were loaded, but are not kept without the tokenizer.
    EXPECT_THROW(store.textEncoder(), LuxTtsError);

    fs::remove_all(repoFolder() / "tokens.txt");
    // With a readable token file the same store object can be loaded; a failure does not spoil it
    // for good.
    tamsel::testing::ScriptedLuxTtsModels::writeTokens(repoFolder());
    store.loadIfNeeded();
    EXPECT_NE(store.textEncoder(), nullptr);
    // One load belongs to the failed attempt and one to the retry, which shows that nothing was
    // carried over.
    EXPECT_EQ(loads("gpu/TextEncoder.mlmodelc"), 2U);

    // Removed after loadIfNeeded succeeded, so the gap first shows when the vocoder is asked for,
    // and the error names the path inside the repository.
    fs::remove_all(repoFolder() / "vocoder/Vocoder555.mlmodelc");
    try {
        store.vocoder(555);
        FAIL() << "no error";
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.description(), "LuxTTS model file not found: vocoder/Vocoder555.mlmodelc");
    }
}

} // namespace
} // namespace sonqua
