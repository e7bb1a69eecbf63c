/*
 * Takes LuxTtsManager through initialize, synthesis, cleanup and download with scripted models in
 * place of real ones. The fixture writes the model repository and a prompt recording before each
 * test and supplies a G2P factory that counts its builds. Tests then read the results, the errors,
 * the inputs the models recorded, the log and the hub's requests. Synthesis needs initialize
 * first, whereas the G2P can be had before it and is kept after cleanup.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/FeatureValue.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsG2p.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Sonqua/TTS/LuxTTS/LuxTtsG2pFixture.h"
#include "tests/Support/ScriptedLuxTtsModels.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

// The scripted repository already in the cache root, a G2P from a small fixture lexicon whose
// pronunciations are plain letters (tokens of the scripted table), and a 24 kHz mono prompt of 100 frames.
class LuxTtsManagerTest : public tamsel::testing::HubTest {
protected:
    LuxTtsManagerTest() {
        // Keeps the result independent of the environment the tests are started from; the tests
        // name the variant "gpu" themselves.
        environment_.unset("SONQUA_LUXTTS_VARIANT");
        models_.write(modelsRoot() / "luxtts", "gpu");
        // 25600 samples make 100 frames, which is 256 samples for each frame.
        tamsel::testing::writeWav(promptFile(), 24000, 1, 25600,
                                  tamsel::testing::sineWave(440.0, 24000.0, 0.5));
    }

    fs::path promptFile() const { return modelsRoot() / "prompt.wav"; }
    // The lambda holds the fixture's this pointer, so a manager must not call it after the fixture
    // is gone. The managers are locals of the tests and end before that.
    LuxTtsManager::G2pFactory factory() {
        return [this] {
            ++g2pBuilds_;
            return std::make_shared<const LuxTtsG2p>(files_.load());
        };
    }
    std::unique_ptr<LuxTtsManager> manager() {
        return std::make_unique<LuxTtsManager>(modelsRoot(), "gpu", std::nullopt, factory());
    }
    LuxTtsError failure(const std::function<void()>& call) const {
        try {
            call();
        } catch (const LuxTtsError& error) {
            return error;
        }
        // Needed because the value returned next would satisfy a test that expects notInitialized,
        // even though nothing was thrown.
        ADD_FAILURE() << "no error";
        return LuxTtsError::notInitialized();
    }

    tamsel::testing::ScriptedLuxTtsModels models_;
    testing::LuxTtsG2pFiles files_{"hello\thelo\nworld\twerld\nthere\tthere\n", testing::emptyAux};
    std::atomic<int> g2pBuilds_ = 0;
};

TEST_F(LuxTtsManagerTest, ItIsAvailableOnlyBetweenInitializeAndCleanup) {
    const auto target = manager();
    EXPECT_FALSE(target->isAvailable());
    target->initialize();
    EXPECT_TRUE(target->isAvailable());
    // A second initialize must do no work; the single "ready" line counted below shows it.
    target->initialize();
    target->cleanup();
    EXPECT_FALSE(target->isAvailable());
    const std::vector<std::string> lines = logLines("LuxTtsManager");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LuxTTS ready (variant: gpu)"), 1);
}

TEST_F(LuxTtsManagerTest, NothingIsSynthesizedOrBuiltBeforeInitialize) {
    const auto target = manager();
    EXPECT_EQ(failure([&] { target->synthesize("hello", promptFile(), "there"); }).errorCase(),
              LuxTtsError::Case::notInitialized);
    EXPECT_EQ(failure([&] { target->synthesizeTokenIds(Ids{5}, promptFile(), Ids{5}); }).errorCase(),
              LuxTtsError::Case::notInitialized);
    // The check for initialization comes before the G2P is asked for, so a refused call costs no
    // build.
    EXPECT_EQ(g2pBuilds_, 0);
}

TEST_F(LuxTtsManagerTest, TextGoesThroughTheG2pAndTheTokenizer) {
    const auto target = manager();
    target->initialize();
    const LuxTtsSynthesisResult result = target->synthesize("hello world", promptFile(), "there");
    EXPECT_EQ(result.promptFrames, 100);
    EXPECT_GT(result.generatedFrames, 1);
    const std::vector<double> tokens = models_.textEncoder().calls().at(0).inputs.at("tokens").values;
    // "there" first (t h e r e), then the text.
    EXPECT_EQ(std::vector<double>(tokens.begin(), tokens.begin() + 5),
              (std::vector<double>{20, 8, 5, 18, 5}));
    // The text and the prompt are refused with separate messages, and phonemes given directly pass
    // the same check as converted text.
    EXPECT_EQ(failure([&] { target->synthesize("", promptFile(), "there"); }).description(),
              "LuxTTS tokenizer failure: text produced no tokens");
    EXPECT_EQ(failure([&] { target->synthesize("hello", promptFile(), ""); }).description(),
              "LuxTTS tokenizer failure: prompt produced no tokens");
    EXPECT_EQ(failure([&] { target->synthesizePhonemes("", promptFile(), "abc"); }).description(),
              "LuxTTS tokenizer failure: text produced no tokens");
}

TEST_F(LuxTtsManagerTest, PromptRecordingsAreReadAsMono24kHz) {
    const auto target = manager();
    target->initialize();
    const fs::path missing = modelsRoot() / "missing.wav";
    const std::string description =
        failure([&] { target->synthesizeTokenIds(Ids{5}, missing, Ids{5}); }).description();
    // What follows the colon comes from the audio reader, so only the part before it is compared.
    EXPECT_TRUE(
        description.starts_with("LuxTTS prompt audio invalid: cannot load " + missing.string() + ": "))
        << description;
    // 44.1 kHz stereo of the same length: converted to the 25600 samples of 100 frames.
    const fs::path stereo = modelsRoot() / "stereo.wav";
    // 25600 samples at 24 kHz last as long as 25600 × 44100 / 24000 = 47040 samples at 44.1 kHz.
    tamsel::testing::writeWav(stereo, 44100, 2, 47040, tamsel::testing::sineWave(440.0, 44100.0, 0.5));
    EXPECT_EQ(target->synthesizeTokenIds(Ids{5}, stereo, Ids{5}).promptFrames, 100);
    EXPECT_EQ(target->synthesizeTokenIds(Ids{5}, promptFile(), Ids{5}).promptFrames, 100);
}

TEST_F(LuxTtsManagerTest, TheG2pIsBuiltOnceAndOutlivesCleanup) {
    const auto target = manager();
    const auto first = target->englishG2p();
    // Compares the shared pointers, so it must be the same object and not an equal one.
    EXPECT_EQ(target->englishG2p(), first);
    target->initialize();
    target->synthesize("hello", promptFile(), "there");
    target->cleanup();
    EXPECT_EQ(target->englishG2p(), first);
    // One build serves the direct calls, the synthesis and the call after cleanup.
    EXPECT_EQ(g2pBuilds_, 1);
}

TEST_F(LuxTtsManagerTest, ACleanupDuringASynthesisFailsItsNextModelRead) {
    const auto target = manager();
    target->initialize();
    // The cleanup runs while the text encoder predicts, with no lock of the manager's held.
    models_.textEncoder().setScript([&target](const tamsel::testing::FakeModelBackend::Request& request) {
        // A lock held by the manager during prediction and also needed by cleanup would block here
        // for good.
        target->cleanup();
        platform::DictionaryFeatureProvider outputs;
        // The output is complete, 1 × 256 × 100 = 25600 zeros, so the encoder step itself succeeds
        // and the error has to come from the next model that is read.
        outputs.set("token_embeds", platform::FeatureValue(request.output("token_embeds", {1, 256, 100},
                                                                          std::vector<double>(25600, 0.0))));
        return outputs;
    });
    EXPECT_EQ(failure([&] { target->synthesizeTokenIds(Ids{5}, promptFile(), Ids{5}); }).errorCase(),
              LuxTtsError::Case::notInitialized);
    EXPECT_FALSE(target->isAvailable());
    // No recorded call means the synthesis stopped before the decoder ran.
    EXPECT_TRUE(models_.fmDecoder().calls().empty());
}

TEST_F(LuxTtsManagerTest, AWarmCacheNeedsNoRequest) {
    // The fixture has already written the models to the cache, and the manager comes back
    // initialized.
    const auto target = LuxTtsManager::downloadAndCreate(modelsRoot(), "gpu", std::nullopt, factory());
    EXPECT_TRUE(target->isAvailable());
    EXPECT_TRUE(hub_.requests().empty());
    // With one model folder gone the cache is incomplete, which forces a download.
    fs::remove_all(modelsRoot() / "luxtts" / "gpu" / "FmDecoder.mlmodelc");
    // An empty hub: the download fails, no manager.
    EXPECT_EQ(failure([&] {
                  LuxTtsManager::downloadAndCreate(modelsRoot(), "gpu", std::nullopt, factory());
              }).errorCase(),
              LuxTtsError::Case::downloadFailed);
}

} // namespace
} // namespace sonqua
