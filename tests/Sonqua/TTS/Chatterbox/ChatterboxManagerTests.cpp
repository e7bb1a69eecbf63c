/*
 * Exercises the manager end to end over scripted models: the first synthesis loads them, later
 * calls reuse them, and a failed load can be repeated. The fixture moves HOME into a temporary
 * directory, so install() and the manager's default cache meet in the same folder. Results are
 * judged by the audio, the log lines, the recorded decode calls and the hub's request list.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxManager.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/ScriptedChatterboxModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedChatterboxModels;

// The scripted bundle at the real cache sizes, in the default cache of a home of the test's own.
class ChatterboxManagerTest : public tamsel::testing::HubTest {
protected:
    ChatterboxManagerTest()
        : models_(ScriptedChatterboxModels::Geometry{.layerCount = 30, .layerElements = 2097152}) {
        environment_.set("HOME", home_.path().string());
        models_.plan = {100, 101};
    }
    // Offline mode is static state of HFClient, so it is reset here even when a test stops
    // halfway.
    ~ChatterboxManagerTest() override { HFClient::setOfflineMode(false); }

    fs::path repoDir() const { return home_.path() / ".cache/sonqua/Models/chatterbox-multilingual"; }
    void install() const {
        models_.writeBundles(repoDir());
        tamsel::testing::writeChatterboxAuxFiles(repoDir());
    }
    // Joined by category, not by time: the models' lines come first, then the manager's.
    std::vector<std::string> lines() const {
        std::vector<std::string> all = logLines("ChatterboxModels");
        for (const std::string& line : logLines("ChatterboxManager")) {
            all.push_back(line);
        }
        return all;
    }

    tamsel::testing::TemporaryDirectory home_;
    ScriptedChatterboxModels models_;
};

TEST_F(ChatterboxManagerTest, AFreshManagerLoadsOnceThenSynthesizes) {
    install();
    ChatterboxManager manager;
    const ChatterboxManager::Audio audio = manager.synthesize("a", "EN");
    EXPECT_EQ(audio.sampleRate, 24000);
    // Two planned tokens at 960 samples make 1920 samples, which at 24000 Hz is the 0.08s of the
    // log line.
    EXPECT_EQ(audio.samples.size(), 2U * 960);
    const std::vector<std::string> logged = lines();
    ASSERT_EQ(logged.size(), 3U);
    EXPECT_EQ(logged[0], "Chatterbox assets found in cache at " + repoDir().string());
    EXPECT_EQ(logged[1], "Chatterbox Multilingual models ready");
    EXPECT_TRUE(logged[2].starts_with("Synthesized 0.08s (2 tokens): prefill ")) << logged[2];
    EXPECT_EQ(models_.backend(ScriptedChatterboxModels::Stage::decode).calls().size(), 2U);

    bool progressed = false;
    manager.initialize([&progressed](const DownloadProgress&) { progressed = true; });
    EXPECT_EQ(lines().size(), 3U);
    EXPECT_FALSE(progressed);
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(ChatterboxManagerTest, AFailedLoadIsTriedAgainByTheNextCall) {
    HFClient::setOfflineMode(true);
    ChatterboxManager manager;
    // The cache is still empty and downloads are blocked, so this load has to fail.
    EXPECT_ANY_THROW(manager.initialize());
    HFClient::setOfflineMode(false);
    install();
    models_.plan = {100};
    EXPECT_EQ(manager.synthesize("a").samples.size(), 960U);
}

} // namespace
} // namespace sonqua
