/*
 * Loads the model set from a cache folder and checks when the loader goes to the hub, what it
 * fetches there and which error comes out. The fixture publishes a full repository on a loopback
 * hub, while installLocally() fills the cache without touching that hub, so requests counted
 * afterwards come from load(). Tests then remove or damage a cached file, or change what the hub
 * serves, and compare requests, warnings and errors. Offline mode is shared static state and is
 * switched off again in the destructor.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxModels.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;

const std::string repo = "Ravensk/chatterbox-multilingual-coreml";
// The tests pick files by position: 0 is the tables, 1 the voice and 2 the tokenizer. Keep the
// order when adding a name.
const std::vector<std::string> auxNames{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                        "tokenizer/grapheme_mtl_merged_expanded_v1.json"};

// The repository published on a loopback hub, a cache root of the test's own.
class ChatterboxModelsTest : public tamsel::testing::HubTest {
protected:
    ChatterboxModelsTest() {
        environment_.set("HOME", home_.path().string());
        tamsel::testing::writeChatterboxModelBundles(published_.path());
        tamsel::testing::writeChatterboxAuxFiles(published_.path());
        // The iteration is not recursive, and the tables and tokenizer folders fail the suffix
        // test. Their files are therefore published one by one below.
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".mlmodelc")) {
                hub_.addFolder(repo, name, entry.path());
            }
        }
        for (const std::string& name : auxNames) {
            hub_.addFile(repo, name, tamsel::testing::readFile(published_.path() / name));
        }
    }
    ~ChatterboxModelsTest() override { HFClient::setOfflineMode(false); }

    fs::path root() const { return modelsRoot() / "cache"; }
    fs::path repoDir() const { return root() / "chatterbox-multilingual"; }
    void installLocally() const {
        tamsel::testing::writeChatterboxModelBundles(repoDir());
        tamsel::testing::writeChatterboxAuxFiles(repoDir());
    }
    // Counts requests for one file of the repository. Zero means the load left the cached copy
    // alone.
    std::size_t fetches(const std::string& name) const {
        return hub_.requestsFor(LoopbackHubServer::resolvePath(repo, name)).size();
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = logLines("ChatterboxModels");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A safetensors file opens with an eight-byte header length. Seven bytes cannot hold it, which
    // gives the "truncated header" error the tests expect.
    void corruptTables() const { tamsel::testing::writeFile(repoDir() / auxNames[0], "1234567"); }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
};

TEST_F(ChatterboxModelsTest, ACompleteCacheLoadsWithoutARequest) {
    installLocally();
    const ChatterboxModels models = ChatterboxModels::load(root());
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(logged("Chatterbox assets found in cache at " + repoDir().string()));
    EXPECT_EQ(models.repoDir, repoDir());
    EXPECT_EQ(models.tables.textEmb.rows, 2454U);
    EXPECT_EQ(models.voice.promptTokens.size(), 3U);
    EXPECT_EQ(models.prefill->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(models.prefill->url(), repoDir() / "T3-Prefill-T256-M1024-fp16.mlmodelc");
}

TEST_F(ChatterboxModelsTest, AMissingVoiceRunsTheDownloadThenFetchesTheVoiceAlone) {
    installLocally();
    // One missing file is enough to make the cache incomplete and start the download path, yet the
    // files that are still present must not be requested.
    fs::remove(repoDir() / auxNames[1]);
    ChatterboxModels::load(root());
    EXPECT_TRUE(logged("Downloading Chatterbox Multilingual CoreML assets from HuggingFace\u2026"));
    EXPECT_EQ(fetches(auxNames[0]), 0U);
    EXPECT_EQ(fetches(auxNames[1]), 1U);
    EXPECT_EQ(fetches(auxNames[2]), 0U);
    EXPECT_TRUE(fs::exists(repoDir() / auxNames[1]));
}

TEST_F(ChatterboxModelsTest, AFailedFetchNamesTheFileAndStatus) {
    // The 404 is served for as long as the test runs, so asking again would not help the load.
    hub_.always(LoopbackHubServer::resolvePath(repo, auxNames[0]),
                [](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                    response.setStatus(404);
                });
    try {
        ChatterboxModels::load(root());
        FAIL() << "no error";
    } catch (const AssetDownloader::Error& error) {
        // The description is the word "chatterbox" followed by the path inside the repository, not
        // the local path.
        EXPECT_EQ(error.assetDescription(), "chatterbox tables/tables.safetensors");
        EXPECT_EQ(error.statusCode(), 404);
    }
    EXPECT_FALSE(fs::exists(repoDir() / auxNames[0]));
}

// Damage in one aux file replaces the whole set: the tables alone are broken, but all three files
// are fetched, once each, and the load then succeeds.
TEST_F(ChatterboxModelsTest, DamagedAuxFilesAreFetchedAgainOnce) {
    installLocally();
    corruptTables();
    const ChatterboxModels models = ChatterboxModels::load(root());
    EXPECT_EQ(models.tables.speechEmb.rows, 8194U);
    // The local variable hides the method of the same name already in its own initializer, so the
    // call needs this->.
    const std::vector<std::string> warnings = this->warnings("ChatterboxModels");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0],
              "Aux assets failed to load (Chatterbox asset is malformed: tables.safetensors: truncated "
              "header); re-fetching");
    for (const std::string& name : auxNames) {
        EXPECT_EQ(fetches(name), 1U) << name;
    }
}

TEST_F(ChatterboxModelsTest, AStillDamagedCopyFailsTheLoad) {
    installLocally();
    corruptTables();
    // The hub now serves the same seven bytes, so the fresh copy fails like the first. The single
    // fetch counted at the end shows that the loader does not go round again.
    hub_.replaceFile(repo, auxNames[0], "1234567");
    try {
        ChatterboxModels::load(root());
        FAIL() << "no error";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.description(), "Chatterbox asset is malformed: tables.safetensors: truncated header");
    }
    EXPECT_EQ(fetches(auxNames[0]), 1U);
}

// Offline, a damaged file could not be replaced, so the loader must keep what is there. The parse
// error itself reaches the caller, and the warning carries its text.
TEST_F(ChatterboxModelsTest, OfflineNothingIsDeletedOrFetched) {
    installLocally();
    corruptTables();
    HFClient::setOfflineMode(true);
    try {
        ChatterboxModels::load(root());
        FAIL() << "no error";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.description(), "Chatterbox asset is malformed: tables.safetensors: truncated header");
    }
    EXPECT_EQ(warnings("ChatterboxModels"),
              std::vector<std::string>{
                  "Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox asset "
                  "is malformed: tables.safetensors: truncated header"});
    EXPECT_TRUE(hub_.requests().empty());
    // The damaged tables are among the files that must still exist.
    for (const std::string& name : auxNames) {
        EXPECT_TRUE(fs::exists(repoDir() / name)) << name;
    }
}

TEST_F(ChatterboxModelsTest, ATokenizerIdBeyondTheTextRowsIsDamage) {
    installLocally();
    nlohmann::json tokenizer = nlohmann::json::parse(tamsel::testing::chatterboxTokenizerJson());
    // Valid ids run from 0 to 2453, one for each row of the text table, so 2454 is the first one
    // outside. The JSON itself stays well formed; the fault shows when the ids are held against
    // the row count.
    tokenizer["model"]["vocab"]["zz"] = 2454;
    tamsel::testing::writeFile(repoDir() / auxNames[2], tokenizer.dump());
    // The published tokenizer lacks the extra id, so this load recovers and does not throw.
    ChatterboxModels::load(root());
    const std::vector<std::string> warnings = this->warnings("ChatterboxModels");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0],
              "Aux assets failed to load (Chatterbox asset is malformed: tokenizer vocab id 2454 for 'zz' "
              "outside 0..<2454); re-fetching");
    EXPECT_EQ(fetches(auxNames[2]), 1U);
}

TEST_F(ChatterboxModelsTest, TheDefaultRootIsInTheTtsCache) {
    tamsel::testing::writeChatterboxModelBundles(home_.path() /
                                                 ".cache/sonqua/Models/chatterbox-multilingual");
    tamsel::testing::writeChatterboxAuxFiles(home_.path() / ".cache/sonqua/Models/chatterbox-multilingual");
    // Called without a root, load() derives the folder from HOME, which the fixture has set to its
    // own directory.
    EXPECT_EQ(ChatterboxModels::load().repoDir,
              home_.path() / ".cache/sonqua/Models/chatterbox-multilingual");
    EXPECT_TRUE(hub_.requests().empty());
}

} // namespace
} // namespace sonqua
