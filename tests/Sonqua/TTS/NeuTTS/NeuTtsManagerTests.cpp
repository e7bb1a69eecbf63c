/*
 * Drives the speech manager over scripted models written to a temporary folder, checking when it
 * loads them, what it returns and what state a failure leaves behind. Loading has no counter, so
 * the tests capture log entries, filter them by category and count or compare the messages, which
 * makes the log wording part of what is pinned. The repository has to be on disk before a manager
 * is first used, so the fixture writes it ahead of the test body.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsPromptError.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

// A manager over a complete cache of scripted models in a root of the test's own.
class NeuTtsManagerTest : public ::testing::Test {
protected:
    NeuTtsManagerTest() { scripted_.writeRepository(folder_.path() / "neutts-2e"); }

    std::vector<std::string> lines(const std::string& category) const {
        std::vector<std::string> result;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == category) {
                result.push_back(entry.message);
            }
        }
        return result;
    }
    // Counts loads by the cache message, matching only its start because the path after it changes
    // from run to run.
    std::size_t loads() const {
        const std::vector<std::string> logged = lines("NeuTtsModels");
        return static_cast<std::size_t>(
            std::count_if(logged.begin(), logged.end(), [](const std::string& line) {
                return line.starts_with("NeuTTS-2E assets found in cache at ");
            }));
    }

    tamsel::testing::TemporaryDirectory folder_;
    tamsel::testing::ScriptedNeuTtsModels scripted_;
    platform::LogCapture capture_;
};

TEST_F(NeuTtsManagerTest, TheFirstSynthesisLoadsTheModelsOnce) {
    NeuTtsManager manager(folder_.path());
    EXPECT_FALSE(manager.isReady());
    EXPECT_EQ(loads(), 0U);
    const NeuTtsManager::Audio audio = manager.synthesize("a", "paul", "neutral", 1, 1, 3);
    EXPECT_TRUE(manager.isReady());
    EXPECT_EQ(audio.sampleRate, 24000);
    EXPECT_EQ(audio.samples.size(), 60U);
    // A second call with another speaker must reuse the loaded models, so the count below stays at
    // one.
    manager.synthesize("b", "emily", "neutral", 1, 1, 3);
    EXPECT_EQ(loads(), 1U);
    EXPECT_EQ(lines("NeuTtsManager").front(), "NeuTTS-2E models ready");
    // The ready message comes first and the timing line last. 0.0025 s prints as 0.00, and since
    // the millisecond figures vary, only the text around them is compared.
    const std::string timing = lines("NeuTtsManager").back();
    // 60 codes of one sample each: 60 / 24000 s.
    EXPECT_TRUE(timing.starts_with("Synthesized 0.00s (60 codes): prefill ")) << timing;
    EXPECT_NE(timing.find("ms, decode "), std::string::npos) << timing;
    EXPECT_NE(timing.find("ms/token, codec "), std::string::npos) << timing;
    EXPECT_TRUE(timing.ends_with("ms")) << timing;
}

TEST_F(NeuTtsManagerTest, InitializeWhenReadyNeverCallsTheHandler) {
    NeuTtsManager manager(folder_.path());
    manager.initialize();
    std::atomic<int> calls = 0;
    manager.initialize([&calls](const DownloadProgress&) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(loads(), 1U);
}

TEST_F(NeuTtsManagerTest, OverlappingFirstCallsShareOneLoad) {
    NeuTtsManager manager(folder_.path());
    std::vector<std::future<void>> callers;
    for (int caller = 0; caller < 4; ++caller) {
        // The async policy gives each caller its own thread; a deferred one would run them one
        // after another inside get() and nothing would overlap.
        callers.push_back(std::async(std::launch::async, [&manager] { manager.initialize(); }));
    }
    for (std::future<void>& caller : callers) {
        // get() rethrows what a caller threw, so one failed initialize fails the test.
        caller.get();
    }
    EXPECT_EQ(loads(), 1U);
    EXPECT_EQ(lines("NeuTtsManager"), std::vector<std::string>{"NeuTTS-2E models ready"});
}

TEST_F(NeuTtsManagerTest, AnUnknownSpeakerLeavesTheManagerUsable) {
    NeuTtsManager manager(folder_.path());
    try {
        manager.synthesize("a", "bob");
        FAIL() << "no error";
    } catch (const NeuTtsPromptError& error) {
        EXPECT_EQ(error.errorCase(), NeuTtsPromptError::Case::unknownSpeaker);
        EXPECT_EQ(error.description(), "Unknown speaker 'bob'. Available: emily, paul, sophie, steven");
    }
    // The speaker is refused only after the models are loaded, so the manager is ready although no
    // synthesis has succeeded yet.
    EXPECT_TRUE(manager.isReady());
    EXPECT_EQ(manager.synthesize("a", "sophie", "neutral", 1, 1).samples.size(), 60U);
}

TEST_F(NeuTtsManagerTest, AFailedLoadLeavesItEmptyForTheNextCall) {
    const fs::path tokenizer = folder_.path() / "neutts-2e" / "tokenizer.json";
    fs::rename(tokenizer, folder_.path() / "aside.json");
    // A directory under the tokenizer's name still exists as a path but cannot be read as a file,
    // which makes the load fail.
    fs::create_directory(tokenizer);
    NeuTtsManager manager(folder_.path());
    EXPECT_THROW(manager.initialize(), platform::FileError);
    EXPECT_FALSE(manager.isReady());
    // The empty directory has to go first, as a file cannot be renamed onto a directory.
    fs::remove(tokenizer);
    fs::rename(folder_.path() / "aside.json", tokenizer);
    manager.initialize();
    EXPECT_TRUE(manager.isReady());
}

} // namespace
} // namespace sonqua
