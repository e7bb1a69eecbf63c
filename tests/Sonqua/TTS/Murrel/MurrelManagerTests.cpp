/*
 * Runs the manager end to end, from text or phonemes to samples, against models and front-end
 * files served by a local hub. The fixture publishes the models in its constructor, while the
 * lexicon is added by the tests that want it, before they call initialize(), which fetches the
 * files. The manager is built on first use and then kept, so a test can initialize it, synthesize
 * and clean it up through the same accessor. The scripted synthesizer records its inputs, which
 * lets tests compare the latents of single chunks.
 */
#include "Sonqua/TTS/Murrel/MurrelManager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/FeatureValue.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedMurrelModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::FakeModelBackend;

const std::string murrelKokoroRepo = "Ravensk/kokoro-82m-coreml";

// Phoneme strings of two chunks: 199 letters and a mark, twice.
std::string twoChunks(char mark) {
    // 199 letters and the mark make 200 characters, so the text is split right after the mark and
    // each chunk ends in it.
    const std::string chunk = std::string(199, 'a') + mark;
    return chunk + chunk;
}

// The micro variant and the English front end on a loopback hub, a home of the test's own, and a G2P
// that reads every word as its lower-case letters and declines "zzz".
class MurrelManagerTest : public tamsel::testing::HubTest {
protected:
    MurrelManagerTest() {
        // The environment is set here, before manager() first builds the object, so that files
        // land in the temporary home and not in the user's own.
        environment_.set("HOME", home_.path().string());
        environment_.unset("CI");
        models_.write(published_.path() / "micro");
        for (const auto& entry : fs::directory_iterator(published_.path() / "micro")) {
            hub_.addFolder("Ravensk/murrel-v2-coreml", "micro/" + entry.path().filename().string(),
                           entry.path());
        }
        for (const char* name : {"G2PEncoder", "G2PDecoder"}) {
            hub_.addFolder(murrelKokoroRepo, std::string(name) + ".mlmodelc",
                           tamsel::testing::FakeModelBundle().writeCompiled(published_.path(), name));
        }
        hub_.addFile(murrelKokoroRepo, "g2p_vocab.json", "{}");
    }

    // The first callable does nothing, as there is nothing to prepare. The second gives a word
    // back as one phoneme string, or nullopt for "zzz", which stands for a word that cannot be
    // pronounced.
    static EnglishG2PAccess g2p() {
        return {[] {},
                [](const std::string& word) -> std::optional<std::vector<std::string>> {
                    if (word == "zzz") {
                        return std::nullopt;
                    }
                    return std::vector<std::string>{word};
                }};
    }
    // Built on the first call and reused afterwards, so state such as "initialized" or "cleaned
    // up" carries over between calls in one test.
    MurrelManager& manager() {
        if (!manager_) {
            manager_ = std::make_unique<MurrelManager>(MurrelVariant::micro, std::nullopt,
                                                       platform::ComputeUnits::all, 0.667f, 1.0f, g2p());
        }
        return *manager_;
    }
    // Has to run before initialize() to have an effect on the English front end; without it that
    // front end fails to load.
    void publishLexicon() {
        hub_.addFile(murrelKokoroRepo, "us_lexicon_cache.json",
                     R"({"lower":{"cat":["k","æ","t"]},"caseSensitive":{}})");
    }
    // Catches MurrelError and nothing else, so an exception of another type ends the test as an
    // unexpected one. The value returned at the end merely satisfies the signature, since the test
    // has failed by then.
    MurrelError failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const MurrelError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return MurrelError::downloadFailed("");
    }
    // The latent fed to the synthesizer on its call number `call`, counted from 0 over the whole
    // test. One chunk makes one call; at() throws if there were fewer.
    std::vector<double> latent(std::size_t call) const {
        return models_.synthesizer().calls().at(call).inputs.at("z_p").values;
    }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedMurrelModels models_;
    std::unique_ptr<MurrelManager> manager_;
};

TEST_F(MurrelManagerTest, ChunksAreJoinedWithThePauseTheirPunctuationAsks) {
    publishLexicon();
    manager().initialize();
    // 200 characters, 401 tokens of 2 frames: 802 frames of 256 samples per chunk.
    const std::size_t chunk = 802 * 256;
    for (const auto& [mark, pause] : std::vector<std::pair<char, std::size_t>>{{'.', 5280}, {',', 2160}}) {
        const std::vector<float> samples = manager().synthesizeIPA(twoChunks(mark));
        // The pause stands once, between the chunks: for '.' that is 2 * 205312 + 5280 = 415904
        // samples.
        ASSERT_EQ(samples.size(), 2 * chunk + pause) << mark;
        EXPECT_TRUE(std::all_of(samples.begin() + chunk, samples.begin() + chunk + pause,
                                [](float s) { return s == 0; }));
        // The middle of each chunk is compared because the samples at its edges are faded.
        EXPECT_EQ(samples[chunk / 2], 0.5f);
        EXPECT_EQ(samples[chunk + pause + chunk / 2], 0.5f);
    }
    // A single chunk gets no pause after it, although it ends in a full stop.
    EXPECT_EQ(manager().synthesizeIPA(std::string(199, 'a') + ".").size(), chunk);
    // The trailing space and tab are passed over, so the question mark decides the pause.
    EXPECT_EQ(MurrelManager::pauseSamples("ab? \t"), 6720);
    EXPECT_EQ(MurrelManager::pauseSamples("ab\u2026"), 1920);
    EXPECT_EQ(MurrelManager::pauseSamples(""), 1920);
}

TEST_F(MurrelManagerTest, EachChunkTakesTheNextSeedWrappingToTheDefault) {
    publishLexicon();
    manager().initialize();
    // The first chunk uses the largest 64-bit seed and the second wraps to 0. The next call starts
    // at 0, so recorded calls 1 and 2 must have equal latents; their chunks are the same length
    // and text.
    manager().synthesizeIPA(twoChunks('.'), std::numeric_limits<std::uint64_t>::max());
    manager().synthesizeIPA(std::string(199, 'a') + ".", 0);
    EXPECT_NE(latent(0), latent(1));
    EXPECT_EQ(latent(1), latent(2));
}

TEST_F(MurrelManagerTest, PhonemesWithNothingToSayFail) {
    publishLexicon();
    manager().initialize();
    // Digits have no symbol id, so nothing is left to synthesize. Input made up of white space
    // fails with a different message.
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("1234567"); }).description(),
              "Murrel input processing failed: synthesis produced no audio");
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("  \n "); }).description(),
              "Murrel input processing failed: no speakable phonemes in input");
    // A first chunk with nothing to say still sets the pause before the next.
    const std::vector<float> late =
        manager().synthesizeIPA(std::string(239, '1') + " " + std::string(10, 'a'));
    // The run of digits yields no samples but still its 1920 of pause. Ten letters become 21
    // tokens once blanks are put between and around them, at 2 frames of 256 samples: 1920 + 10752
    // = 12672.
    ASSERT_EQ(late.size(), 1920U + 21 * 2 * 256);
    EXPECT_TRUE(std::all_of(late.begin(), late.begin() + 1920, [](float s) { return s == 0; }));
    EXPECT_EQ(late[1920 + 21 * 256], 0.5f);
    // Text: the lexicon, then the G2P; a text nothing resolves is a phonemization failure.
    EXPECT_EQ(manager().synthesize("cat").size(), 7U * 2 * 256);
    EXPECT_EQ(failure([&] { manager().synthesize("zzz zzz"); }).errorCase(),
              MurrelError::Case::phonemizationFailed);
}

TEST_F(MurrelManagerTest, AFrontEndThatFailsLeavesPhonemeInputWorking) {
    // No lexicon on the hub.
    manager().initialize();
    EXPECT_TRUE(manager().isAvailable());
    const std::vector<std::string> warnings = logLines("MurrelManager");
    // The text in the parentheses is the cause of the failure, so the comparison stops at the
    // opening one.
    EXPECT_NE(std::find_if(
                  warnings.begin(), warnings.end(),
                  [](const std::string& line) { return line.starts_with("English frontend load failed ("); }),
              warnings.end());
    EXPECT_FALSE(manager().synthesizeIPA("kæt").empty());
}

TEST_F(MurrelManagerTest, NothingRunsBeforeInitializeOrAfterCleanup) {
    EXPECT_EQ(failure([&] { manager().synthesize("cat"); }).errorCase(), MurrelError::Case::notInitialized);
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("kæt"); }).errorCase(),
              MurrelError::Case::notInitialized);
    publishLexicon();
    manager().initialize();
    manager().cleanup();
    EXPECT_FALSE(manager().isAvailable());
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("kæt"); }).errorCase(),
              MurrelError::Case::notInitialized);
    // The factory returns a manager that is already initialized, and its default noise scale and
    // speed are the values the fixture passes by hand.
    const auto made = MurrelManager::downloadAndCreate(MurrelVariant::micro, std::nullopt,
                                                       platform::ComputeUnits::all, g2p());
    EXPECT_TRUE(made->isAvailable());
    EXPECT_EQ(made->noiseScale(), 0.667f);
    EXPECT_EQ(made->speed(), 1.0f);
}

// A cleanup while the first of two chunks is in the waveform model makes the second fail.
TEST_F(MurrelManagerTest, ACleanupBetweenChunksFailsTheNextChunk) {
    publishLexicon();
    manager().initialize();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered = false;
    // The script announces that the model was entered and then blocks until the test releases it.
    // `released` is captured by value, as each waiting party should hold its own copy of the
    // shared future.
    models_.synthesizer().setScript([&, released](const FakeModelBackend::Request& r) {
        entered = true;
        released.wait();
        platform::DictionaryFeatureProvider outputs;
        outputs.set("audio",
                    platform::FeatureValue(r.output("audio", {1, 256}, std::vector<double>(256, 0.5))));
        return outputs;
    });
    // std::launch::async is required: a deferred task would not start before get(), and the wait
    // for `entered` below would time out.
    auto synthesis = std::async(std::launch::async, [&] { return manager().synthesizeIPA(twoChunks('.')); });
    ASSERT_TRUE(tamsel::testing::waitUntil([&] { return entered.load(); }));
    // This must return while the first chunk is still held in the model; if cleanup() waited for
    // the running synthesis, release would never be set.
    manager().cleanup();
    release.set_value();
    try {
        // get() rethrows on this thread what the synthesis threw on its own.
        synthesis.get();
        FAIL() << "no error";
    } catch (const MurrelError& error) {
        EXPECT_EQ(error.errorCase(), MurrelError::Case::notInitialized);
    }
}

} // namespace
} // namespace sonqua
