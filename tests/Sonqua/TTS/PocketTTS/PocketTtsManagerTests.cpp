/*
 * Drives PocketTtsManager end to end over a scripted model pack on disk and the test hub. The
 * tests follow its life cycle: synthesis is refused until initialize, works from the pack
 * afterwards, and is refused again after cleanup, while cloning needs no initialize. Frame counts,
 * file sizes, log lines and the hub's request list serve as evidence of what the manager did. Each
 * test writes the pack itself, so it decides when the files exist.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsManager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsLoadedPack.h"
#include "tests/Support/ScriptedPocketTtsPack.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedPocketTtsPack;

// Gives the description of a platform::Error, or "no error" when the call returns. Other exception
// types pass through and fail the test.
std::string managerFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::Error& error) {
        return error.description();
    }
    return "no error";
}

class PocketTtsManagerTest : public tamsel::testing::HubTest {
protected:
    PocketTtsManagerTest() {
        ScriptedPocketTtsPack::Options options;
        // The scripted model signals the end of speech at its first step, which keeps the outputs
        // short and their frame counts predictable.
        options.eosStep = 0;
        pack_ = std::make_unique<ScriptedPocketTtsPack>(options);
    }

    PocketTtsManager manager() const {
        return PocketTtsManager("alba", PocketTtsLanguage::english, modelsRoot(), PocketTtsPrecision::fp16);
    }
    // Counts the store's log lines that begin with "Loaded ". The count only grows, so compare it
    // before and after a step; rewording that log line would break it.
    std::size_t modelLoads() const {
        const std::vector<std::string> lines = logLines("PocketTtsModelStore");
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("Loaded "); }));
    }

    std::unique_ptr<ScriptedPocketTtsPack> pack_;
};

TEST_F(PocketTtsManagerTest, SynthesisNeedsInitializeAndCleanupOnlyForgetsIt) {
    PocketTtsManager tts = manager();
    const std::string notInitialized = "Model PocketTTS model not initialized not found";
    // Every entry point has to refuse in the same way, including the one that is given voice data
    // and needs no lookup.
    EXPECT_EQ(managerFailure([&] { tts.synthesize("Hi."); }), notInitialized);
    EXPECT_EQ(managerFailure([&] { tts.synthesizeStreaming("Hi."); }), notInitialized);
    EXPECT_EQ(managerFailure([&] { tts.makeSession(); }), notInitialized);
    EXPECT_EQ(managerFailure([&] { tts.synthesize("Hi.", PocketTtsVoiceData{}); }), notInitialized);
    // Neither the store nor the network was touched.
    EXPECT_FALSE(fs::exists(modelsRoot() / "Models"));
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(tts.isVoiceCloningAvailable());

    // The pack is written after the manager was constructed, so the constructor cannot depend on
    // the files being there.
    pack_->write(modelsRoot());
    tts.initialize();
    EXPECT_TRUE(tts.isAvailable());
    EXPECT_TRUE(tts.isVoiceCloningAvailable());
    const std::vector<std::uint8_t> wav = tts.synthesize("Hi.");
    // A short sentence: the end-of-speech frame and 4 after it.
    EXPECT_EQ(wav.size(), 44U + 2U * 5U * 1920U);
    // The longer text ends at the same step but gets a shorter tail: the end-of-speech frame and 2
    // after it, against 4 after it for "Hi.".
    EXPECT_EQ(tts.synthesizeDetailed("One two three four five.").frameCount, 3);

    // Taken before cleanup, so that a second load by the next initialize would show as a higher
    // count.
    const std::size_t loads = modelLoads();
    tts.cleanup();
    EXPECT_FALSE(tts.isAvailable());
    EXPECT_EQ(managerFailure([&] { tts.synthesize("Hi."); }), notInitialized);
    tts.initialize();
    EXPECT_TRUE(tts.isAvailable());
    // cleanup makes the manager unavailable but the loaded models are reused.
    EXPECT_EQ(modelLoads(), loads);
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(PocketTtsManagerTest, TheDefaultVoiceIsLookedUpOnlyWhenUsed) {
    pack_->write(modelsRoot());
    PocketTtsManager tts = manager();
    tts.initialize();
    tts.setDefaultVoice("nobody");
    // Setting an unknown voice does not fail; using it does. Only the first 20 characters are
    // compared, which is the fixed start of the message.
    EXPECT_EQ(managerFailure([&] { tts.synthesize("Hi."); }).substr(0, 20), "Unexpected response ");
    // A voice passed with the call takes the place of the unusable default. The size is 44 + 2 * 5
    // * 1920 = 19244 bytes.
    EXPECT_EQ(tts.synthesize("Hi.", std::string("alba")).size(), 44U + 2U * 5U * 1920U);

    const std::shared_ptr<PocketTtsSession> session = tts.makeSession(std::string("alba"), 0.7F, 9);
    session->enqueue("Hi.");
    // drain reads until the stream ends, so the session is told first that no more text will come.
    session->finish();
    const testing::DrainedFrames drained = testing::drain(session->frames());
    EXPECT_EQ(drained.frames.size(), 5U);
    EXPECT_EQ(drained.frames[0].utteranceIndex, 0);
    // The direct stream ends by itself after its one text and gives the same five frames as the
    // session.
    PocketTtsSynthesizer::AudioFrameStream frames = tts.synthesizeStreaming("Hi.", std::string("alba"));
    EXPECT_EQ(testing::drain(frames).frames.size(), 5U);
}

TEST_F(PocketTtsManagerTest, AFileIsReplacedOnlyByAFinishedSynthesis) {
    pack_->write(modelsRoot());
    PocketTtsManager tts = manager();
    tts.initialize();
    const fs::path output = modelsRoot() / "speech.wav";
    tamsel::testing::writeFile(output, "earlier speech");
    // The unknown voice makes the synthesis fail, and the earlier file must survive that.
    EXPECT_NE(managerFailure([&] { tts.synthesizeToFile("Hi.", output, std::string("nobody")); }),
              "no error");
    EXPECT_EQ(tamsel::testing::readFile(output), "earlier speech");

    tts.synthesizeToFile("Hi.", output);
    // The exact size shows that the old content was replaced, not appended to.
    EXPECT_EQ(fs::file_size(output), 44U + 2U * 5U * 1920U);
    const std::vector<std::string> notices = logLines("PocketTtsManager");
    // The log line names only the file, not the folder it was saved in.
    EXPECT_NE(std::find(notices.begin(), notices.end(), "Saved synthesized audio to: speech.wav"),
              notices.end());
    EXPECT_NE(std::find(notices.begin(), notices.end(), "PocketTtsManager initialized"), notices.end());
}

TEST_F(PocketTtsManagerTest, CloningWorksWithoutInitialize) {
    pack_->write(modelsRoot());
    PocketTtsManager tts = manager();
    const PocketTtsVoiceData voice = tts.cloneVoice(std::vector<float>(24000, 0.1F));
    // 24000 samples at 1920 a frame make 12.5 frames, which comes out as 13.
    EXPECT_EQ(voice.promptLength, 13);
    const fs::path file = modelsRoot() / "voice.bin";
    tts.saveClonedVoice(voice, file);
    // Saving and loading must give back an equal voice.
    EXPECT_EQ(tts.loadClonedVoice(file), voice);
    // Cloning does not count as initialize: synthesis would still be refused.
    EXPECT_FALSE(tts.isAvailable());

    // This recording is never written, so cloning from it has to fail and must leave no output
    // file behind.
    const fs::path recording = modelsRoot() / "missing.wav";
    EXPECT_NE(managerFailure([&] { tts.cloneVoiceToFile(recording, modelsRoot() / "clone.bin"); }),
              "no error");
    EXPECT_FALSE(fs::exists(modelsRoot() / "clone.bin"));
}

} // namespace
} // namespace sonqua
