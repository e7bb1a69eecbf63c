/*
 * Checks how the loader finds, completes and reads its cache, using a loopback hub in place of the
 * public one. The fixture publishes scripted bundles, then each test prepares the cache folder or
 * changes a served answer before it calls load. Results are judged from three sides: the requests
 * the hub recorded, the files left on disk and the lines logged.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsModels.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;

const std::string repo = "Ravensk/neutts-2e-coreml";

std::string samplePath(const std::string& speaker) {
    return "samples/" + speaker + ".json";
}

// The bundles and tokenizer published on a loopback hub; the speaker files answer only at their resolve
// address, as the hub's listing does not carry them. The cache root is the test's own.
class NeuTtsModelsTest : public tamsel::testing::HubTest {
protected:
    NeuTtsModelsTest() {
        // With HOME redirected, a default cache below it would land in a temporary folder, where a
        // test can assert that none was created.
        environment_.set("HOME", home_.path().string());
        scripted_.writeRepository(published_.path());
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            // Only top-level entries are visited, and the suffix test leaves out the tokenizer and
            // the samples, which are served separately below.
            if (name.ends_with(".mlmodelc")) {
                hub_.addFolder(repo, name, entry.path());
            }
        }
        hub_.addFile(repo, "tokenizer.json", tamsel::testing::readFile(published_.path() / "tokenizer.json"));
        for (const char* speaker : {"emily", "paul", "sophie", "steven"}) {
            serveSpeaker(speaker, 200);
        }
    }

    // Sets the standing answer for one speaker file. The constructor has already registered 200
    // for the four speakers, so a test that calls this again relies on the later answer taking
    // effect.
    void serveSpeaker(const std::string& speaker, int status) {
        const std::string body = tamsel::testing::neuTtsSpeakerJson({4, 5}, speaker);
        hub_.always(
            LoopbackHubServer::resolvePath(repo, samplePath(speaker)),
            [status, body](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                response.setStatus(status);
                response.setBody(status == 200 ? body : "Entry not found", "application/json");
            });
    }
    fs::path root() const { return modelsRoot() / "cache"; }
    fs::path repoDir() const { return root() / "neutts-2e"; }
    // Counts the requests for one speaker's resolve address, so 0 means the loader never asked the
    // hub for it.
    std::size_t fetches(const std::string& speaker) const {
        return hub_.requestsFor(LoopbackHubServer::resolvePath(repo, samplePath(speaker))).size();
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = logLines("NeuTtsModels");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedNeuTtsModels scripted_;
};

TEST_F(NeuTtsModelsTest, AllNineEntriesPresentLoadWithoutARequest) {
    scripted_.writeRepository(repoDir());
    const NeuTtsModels models = NeuTtsModels::load(root());
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(logged("NeuTTS-2E assets found in cache at " + repoDir().string()));
    EXPECT_EQ(models.repoDir, repoDir());
    // Each stage is expected on its own set of compute units, so swapping two configurations would
    // fail here.
    EXPECT_EQ(models.prefill->configuration().computeUnits, platform::ComputeUnits::all);
    EXPECT_EQ(models.decode->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);
    EXPECT_EQ(models.codec->configuration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(models.codec->url(), repoDir() / "NeuCodec-Decoder-fp16.mlmodelc");
    EXPECT_EQ(models.tokenizer->tokenId("<|speech_0|>"), tamsel::testing::NeuTtsIds::speechBase);
    // A caller's root gets no "Models" folder, in it or in the TTS cache.
    EXPECT_FALSE(fs::exists(root() / "Models"));
    EXPECT_FALSE(fs::exists(home_.path() / ".cache" / "sonqua" / "Models"));
}

TEST_F(NeuTtsModelsTest, OnlyAMissingSpeakerFileIsFetchedAfterTheDownload) {
    scripted_.writeRepository(repoDir());
    // One missing entry is enough to make the cache incomplete, so the load logs a download even
    // though just this file ends up being requested from among the speakers.
    fs::remove(repoDir() / samplePath("sophie"));
    // An empty file is present, so it is not fetched again.
    tamsel::testing::writeFile(repoDir() / samplePath("steven"), "");
    NeuTtsModels::load(root());
    EXPECT_TRUE(logged("Downloading NeuTTS-2E CoreML assets from HuggingFace\u2026"));
    EXPECT_EQ(fetches("sophie"), 1U);
    EXPECT_EQ(fetches("emily"), 0U);
    EXPECT_EQ(fetches("paul"), 0U);
    EXPECT_EQ(fetches("steven"), 0U);
    EXPECT_EQ(tamsel::testing::readFile(repoDir() / samplePath("sophie")),
              tamsel::testing::neuTtsSpeakerJson({4, 5}, "sophie"));
    EXPECT_EQ(tamsel::testing::readFile(repoDir() / samplePath("steven")), "");
}

TEST_F(NeuTtsModelsTest, ARefusedSpeakerFileFailsWithItsNameAndStatus) {
    // Replaces the good answer before the load starts.
    serveSpeaker("paul", 404);
    try {
        NeuTtsModels::load(root());
        FAIL() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.assetDescription(), "neutts samples/paul.json");
        EXPECT_EQ(error.statusCode(), 404);
    }
    // Speaker files are fetched one after another and the first refusal ends the load: emily is
    // already stored, paul leaves no file behind and sophie is never requested.
    EXPECT_TRUE(fs::exists(repoDir() / samplePath("emily")));
    EXPECT_FALSE(fs::exists(repoDir() / samplePath("paul")));
    EXPECT_EQ(fetches("sophie"), 0U);
    // The tokenizer is already in place, so the listed assets are stored before the speaker files
    // are tried, and a failure keeps them.
    EXPECT_TRUE(fs::exists(repoDir() / "tokenizer.json"));
}

} // namespace
} // namespace sonqua
