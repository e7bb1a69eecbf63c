/*
 * Checks how the Nano loader fills, repairs and rejects its cache folder, and how the Nano manager
 * reports a load. The fixture publishes the bundles of both output capacities side by side on a
 * loopback hub, while installStandard() puts just the standard ones into the cache. Tests start
 * from an empty, complete, partial or damaged folder and look at requests, warnings, errors and
 * the model paths that were chosen. The last test uses the default cache under the temporary HOME
 * instead of the explicit root.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoModels.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoManager.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/ScriptedChatterboxModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::ScriptedChatterboxModels;

const std::string nanoRepo = "Ravensk/chatterbox-nano-coreml";
// Tests address these by index, 0 for the tables and 3 for the merges, so the order matters.
const std::vector<std::string> nanoAux{"tables/tables.safetensors", "tables/voice-default.safetensors",
                                       "tokenizer/vocab.json", "tokenizer/merges.txt",
                                       "tokenizer/added_tokens.json"};

// Both capacities' bundles published on a loopback hub (at the real cache sizes), a home of the test's own.
class ChatterboxNanoModelsTest : public tamsel::testing::HubTest {
protected:
    // The geometry is adjusted in a lambda because it has to be complete when standard_ is
    // constructed. The body can then write both sets into published_, which is declared earlier
    // and so already exists.
    ChatterboxNanoModelsTest()
        : standard_([] {
              auto geometry = ScriptedChatterboxModels::nanoGeometry(500);
              geometry.layerCount = 12;
              geometry.layerElements = 1179648;
              return geometry;
          }()),
          extended_(ScriptedChatterboxModels::nanoGeometry(1000)) {
        environment_.set("HOME", home_.path().string());
        standard_.writeBundles(published_.path());
        extended_.writeBundles(published_.path());
        tamsel::testing::writeChatterboxNanoAuxFiles(published_.path());
        // Just the top level is walked, where the bundles are folders named *.mlmodelc. The aux
        // files sit in subfolders and are added by name afterwards.
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".mlmodelc")) {
                hub_.addFolder(nanoRepo, name, entry.path());
            }
        }
        for (const std::string& name : nanoAux) {
            hub_.addFile(nanoRepo, name, tamsel::testing::readFile(published_.path() / name));
        }
    }
    // Undoes the static offline switch that some tests set, also when they end early.
    ~ChatterboxNanoModelsTest() override { HFClient::setOfflineMode(false); }

    fs::path root() const { return modelsRoot() / "cache"; }
    fs::path repoDir() const { return root() / "chatterbox-nano"; }
    // Writes straight to the cache, so the hub's request list stays empty until a load asks for
    // something.
    void installStandard() const {
        standard_.writeBundles(repoDir());
        tamsel::testing::writeChatterboxNanoAuxFiles(repoDir());
    }
    std::size_t fetches(const std::string& name) const {
        return hub_.requestsFor(LoopbackHubServer::resolvePath(nanoRepo, name)).size();
    }
    // Tables whose text table is fine but which lack "speech_emb".
    static std::string tablesWithoutSpeech() {
        // One row of 768 half-precision values takes 768 * 2 = 1536 bytes, so the text table is
        // consistent and the error is about the absent tensor.
        return tamsel::testing::safetensorsBytes({{"text_emb", "F16", {1, 768}, std::string(1536, '\0')}});
    }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
    ScriptedChatterboxModels standard_;
    ScriptedChatterboxModels extended_;
};

TEST_F(ChatterboxNanoModelsTest, ACompleteFolderLoadsWithoutARequestAlsoOffline) {
    installStandard();
    // Offline mode would turn a needed download into a failure, so success here shows that the
    // folder alone was enough.
    HFClient::setOfflineMode(true);
    const ChatterboxNanoModels models = ChatterboxNanoModels::load(root());
    EXPECT_TRUE(hub_.requests().empty());
    const std::vector<std::string> lines = logLines("ChatterboxNanoModels");
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Chatterbox Nano assets found in cache at " + repoDir().string()),
              lines.end());
    EXPECT_EQ(models.tables.textEmb.rows, 50276U);
    EXPECT_EQ(models.flow->url(), repoDir() / "FlowMean-N500-fp16.mlmodelc");
}

// The capacities share one folder but name their flow and vocoder bundles differently. A folder
// complete for standard is thus incomplete for extended; the load adds the absent bundles and
// leaves the tables unrequested.
TEST_F(ChatterboxNanoModelsTest, AStandardFolderLoadedAsExtendedDownloadsTheExtendedVariant) {
    installStandard();
    const ChatterboxNanoModels models =
        ChatterboxNanoModels::load(root(), ChatterboxNanoOutputCapacity::extended);
    EXPECT_TRUE(fs::exists(repoDir() / "FlowMean-N1000-fp16.mlmodelc"));
    EXPECT_TRUE(fs::exists(repoDir() / "HiFT-T2000-fp16.mlmodelc"));
    EXPECT_EQ(models.vocoder->url(), repoDir() / "HiFT-T2000-fp16.mlmodelc");
    EXPECT_EQ(models.capacity, ChatterboxNanoOutputCapacity::extended);
    EXPECT_EQ(fetches(nanoAux[0]), 0U);
}

TEST_F(ChatterboxNanoModelsTest, DamagedTablesFetchAllFiveAgainButNotOffline) {
    installStandard();
    tamsel::testing::writeFile(repoDir() / nanoAux[0], tablesWithoutSpeech());
    // The offline half must run first: the online load below repairs the folder. The offline
    // attempt has to leave the damaged tables in place for that second load.
    HFClient::setOfflineMode(true);
    try {
        ChatterboxNanoModels::load(root());
        FAIL() << "no error";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.description(), "Chatterbox asset is malformed: missing tensor 'speech_emb'");
    }
    EXPECT_EQ(
        warnings("ChatterboxNanoModels"),
        std::vector<std::string>{"Offline mode: aux assets failed to load and re-fetch blocked. Chatterbox "
                                 "asset is malformed: missing tensor 'speech_emb'"});
    HFClient::setOfflineMode(false);
    ChatterboxNanoModels::load(root());
    // A count of one per file covers both loads, so it also shows that the offline one sent no
    // request for these files.
    for (const std::string& name : nanoAux) {
        EXPECT_EQ(fetches(name), 1U) << name;
    }
}

TEST_F(ChatterboxNanoModelsTest, AFailedFetchNamesTheFileAndStatus) {
    // Index 3 is the merges file, whose repository path must reappear in the error's description.
    hub_.always(LoopbackHubServer::resolvePath(nanoRepo, nanoAux[3]),
                [](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                    response.setStatus(404);
                });
    try {
        ChatterboxNanoModels::load(root());
        FAIL() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.assetDescription(), "chatterbox-nano tokenizer/merges.txt");
        EXPECT_EQ(error.statusCode(), 404);
    }
}

TEST_F(ChatterboxNanoModelsTest, NarrowTablesFailTheLoadAfterTheirRefetch) {
    installStandard();
    // The rows are 767 wide, one short of the 768 the loader needs. The file parses, so the
    // dimension check has to catch it.
    const std::string narrow = tamsel::testing::chatterboxNanoTablesBytes(1, 6563, 767);
    tamsel::testing::writeFile(repoDir() / nanoAux[0], narrow);
    // With the same bytes on the hub, the refetch cannot cure the mismatch and the error must
    // reach the caller.
    hub_.replaceFile(nanoRepo, nanoAux[0], narrow);
    try {
        ChatterboxNanoModels::load(root());
        FAIL() << "no error";
    } catch (const ChatterboxError& error) {
        EXPECT_EQ(error.description(), "Chatterbox asset is malformed: tables dimensions mismatch");
    }
}

TEST_F(ChatterboxNanoModelsTest, TheManagerLogsItsCapacityBeforeTheTimingLine) {
    standard_.writeBundles(home_.path() / ".cache/sonqua/Models/chatterbox-nano");
    tamsel::testing::writeChatterboxNanoAuxFiles(home_.path() / ".cache/sonqua/Models/chatterbox-nano");
    // The plan belongs to standard_, the object that wrote the bundles, so it steers the models
    // the manager loads from them.
    standard_.plan = {100};
    ChatterboxNanoManager manager;
    const ChatterboxNanoManager::Audio audio = manager.synthesize("hello");
    EXPECT_EQ(audio.sampleRate, 24000);
    // One planned token plus the three silence tokens that are appended make four: 4 * 960 = 3840
    // samples, or 0.16s at 24000 Hz.
    EXPECT_EQ(audio.samples.size(), 4U * 960);
    const std::vector<std::string> lines = logLines("ChatterboxNanoManager");
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], "Chatterbox Nano models ready (standard capacity)");
    EXPECT_TRUE(lines[1].starts_with("Synthesized 0.16s (4 tokens): prefill ")) << lines[1];
    // The models are already loaded, so neither category may gain a line.
    manager.initialize();
    EXPECT_EQ(logLines("ChatterboxNanoManager").size(), 2U);
    EXPECT_EQ(logLines("ChatterboxNanoModels").size(), 1U);
}

} // namespace
} // namespace sonqua
