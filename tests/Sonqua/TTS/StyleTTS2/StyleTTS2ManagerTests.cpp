/*
 * Runs the synthesis manager end to end against a loopback hub and scripted models, from download
 * to joined audio. The fixture publishes the model folders, the tests add a lexicon where they
 * need one, and manager() builds the object under test on first use. Results are judged mostly by
 * what the scripted stages received, such as token ids, noise and mel shapes, and by the log lines
 * and hub requests. Synthesis needs initialize() first, and cleanup() takes the manager back to
 * the state before it.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Manager.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Text/CaseMapping.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "Sonqua/TTS/StyleTTS2TextCleaner.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedStyleTTS2Models.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using Stage = tamsel::testing::ScriptedStyleTTS2Models::Stage;

const std::string managerStyleRepo = "Ravensk/StyleTTS-2-coreml";
const std::string managerKokoroRepo = "Ravensk/kokoro-82m-coreml";
// One lower-case entry and one case-sensitive entry, the counts that the log line in the first
// test reports.
const std::string managerLexicon = R"({"lower":{"cat":["k","ˈ","æ","t"]},"caseSensitive":{"A":["ˈA"]}})";

// Everything the engine fetches on a loopback hub, a home of the test's own for the default cache, and a
// scripted G2P that reads a word as its own lower-case letters ("bee" with a trailing space).
class StyleTTS2ManagerTest : public tamsel::testing::HubTest {
protected:
    StyleTTS2ManagerTest() {
        // Set before any manager exists, so that the default cache folder lands in the temporary
        // home.
        environment_.set("HOME", home_.path().string());
        environment_.unset("CI");
        models_.writeDefaults(published_.path());
        models_.writeBuckets(published_.path());
        for (const char* name : {"G2PEncoder", "G2PDecoder"}) {
            tamsel::testing::FakeModelBundle().writeCompiled(published_.path(), name);
        }
        // Folders named G2P go to the root of the one repository, the others below
        // iteration_3/compiled/ in the other. The loop publishes whatever is in the folder, which
        // is why the reference recording is written after it.
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            hub_.addFolder(name.starts_with("G2P") ? managerKokoroRepo : managerStyleRepo,
                           name.starts_with("G2P") ? name : "iteration_3/compiled/" + name, entry.path());
        }
        hub_.addFile(managerKokoroRepo, "g2p_vocab.json", "{}");
        tamsel::testing::writeWav(reference(), 24000, 1, 2400, tamsel::testing::sineWave(440, 24000));
    }

    // To be called before initialize(), which fetches the lexicon.
    void publishLexicon(const std::string& content) {
        hub_.addFile(managerKokoroRepo, "us_lexicon_cache.json", content);
    }
    // Builds the manager on the first call and returns the same one afterwards. There is no lock,
    // so a test that uses a second thread must have called this once before starting it.
    StyleTTS2Manager& manager() {
        if (!manager_) {
            // The first function loads the G2P, and the counter shows how often that happens; the
            // second turns a word into phonemes.
            EnglishG2PAccess g2p{[this] { ++g2pLoads_; },
                                 [](const std::string& word) -> std::optional<std::vector<std::string>> {
                                     if (word == "bee") {
                                         return std::vector<std::string>{"b", "i", " "};
                                     }
                                     return std::vector<std::string>{platform::lowercased(word)};
                                 }};
            manager_ = std::make_unique<StyleTTS2Manager>(std::nullopt, platform::ComputeUnits::all, g2p);
        }
        return *manager_;
    }
    fs::path reference() const { return published_.path() / "reference.wav"; }
    // The values a stage received under a name; call counts that stage's runs from 0 over the
    // whole test, across several syntheses.
    std::vector<double> input(Stage stage, const std::string& name, std::size_t call = 0) {
        return models_.backend(stage).calls().at(call).inputs.at(name).values;
    }
    std::vector<std::size_t> inputShape(Stage stage, const std::string& name, std::size_t call = 0) {
        return models_.backend(stage).calls().at(call).inputs.at(name).shape;
    }
    // Returns the error that call throws. Without one the test is marked as failed and a
    // placeholder is returned, since the function needs a value; other exception types pass
    // through.
    template <class Call> StyleTTS2Error failure(Call call) {
        try {
            call();
        } catch (const StyleTTS2Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return StyleTTS2Error::downloadFailed("");
    }
    // Compares whole lines, not parts of them.
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = logLines("StyleTTS2Manager");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedStyleTTS2Models models_;
    // Declared after the scripted models and the folders, so it is destroyed before them.
    std::unique_ptr<StyleTTS2Manager> manager_;
    std::atomic<int> g2pLoads_ = 0;
};

TEST_F(StyleTTS2ManagerTest, InitializesOnceFromTheHub) {
    publishLexicon(managerLexicon);
    EXPECT_FALSE(manager().isAvailable());
    manager().initialize();
    EXPECT_TRUE(manager().isAvailable());
    EXPECT_TRUE(fs::exists(home_.path() / ".cache/sonqua/Models/styletts2/bert_fp16.mlmodelc"));
    EXPECT_TRUE(logged("Loaded Misaki lexicon cache: 1 lower entries, 1 case-sensitive entries"));
    EXPECT_TRUE(logged("StyleTTS2 ready (compute units: all)"));
    // Both counts are taken after the first initialize(); the second one must add neither a
    // request nor a log line, nor load the G2P again.
    const std::size_t requests = hub_.requests().size();
    const std::size_t lines = logLines("StyleTTS2ModelStore").size();
    manager().initialize();
    EXPECT_EQ(hub_.requests().size(), requests);
    EXPECT_EQ(logLines("StyleTTS2ModelStore").size(), lines);
    EXPECT_EQ(g2pLoads_, 1);

    manager().cleanup();
    EXPECT_FALSE(manager().isAvailable());
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("kæt", reference()); }).errorCase(),
              StyleTTS2Error::Case::notInitialized);
}

TEST_F(StyleTTS2ManagerTest, AnUnreadableLexiconLeavesTheG2POnlyPath) {
    publishLexicon("not json");
    manager().initialize();
    EXPECT_TRUE(manager().isAvailable());
    const std::vector<std::string> warnings = logLines("StyleTTS2Manager");
    EXPECT_NE(std::find_if(warnings.begin(), warnings.end(),
                           [](const std::string& line) {
                               return line.starts_with("Lexicon cache load failed (") &&
                                      line.ends_with("); falling back to G2P-only path");
                           }),
              warnings.end());
    // "cat" now comes from the scripted G2P, as its letters.
    manager().synthesize("cat", reference());
    // A leading 0, then one id each for c, a and t. The lexicon's entry would have given four
    // phonemes instead of three.
    EXPECT_EQ(input(Stage::textEncoder, "tokens"), (std::vector<double>{0, 45, 43, 62}));
}

TEST_F(StyleTTS2ManagerTest, ShortPhonemeStringsGoWholeAndLongOnesInChunksOnOneSeed) {
    publishLexicon(managerLexicon);
    manager().initialize();
    // The phonemizer's string untrimmed: "bi " keeps its space.
    const std::vector<float> single = manager().synthesize("bee", reference(), 0.3f, 0.7f, 9);
    EXPECT_EQ(input(Stage::textEncoder, "tokens"), (std::vector<double>{0, 44, 51, 16}));
    // Four ids, the leading 0 included, give 4 × 2 × 300 - 50 = 2350 values.
    EXPECT_EQ(single.size(), 4U * 2 * 300 - 50);

    // 60 × "kˈæt " is 299 characters: two chunks.
    std::string text;
    for (int word = 0; word < 60; ++word) {
        text += "cat ";
    }
    const std::vector<float> joined = manager().synthesize(text, reference(), 0.3f, 0.7f, 9);
    const auto& calls = models_.backend(Stage::textEncoder).calls();
    // Call 0 belongs to "bee", calls 1 and 2 to the two chunks.
    ASSERT_EQ(calls.size(), 3U);
    std::size_t expected = 0;
    for (std::size_t call = 1; call < 3; ++call) {
        const std::size_t ids = calls[call].inputs.at("tokens").values.size();
        EXPECT_LE(ids, 256U);
        EXPECT_EQ(calls[call].inputs.at("tokens").values[0], 0);
        // The 50 comes off each chunk before they are joined, so the total is a sum over chunks,
        // not one formula over all ids.
        expected += ids * 2 * 300 - 50;
    }
    EXPECT_EQ(joined.size(), expected);
    // Both chunks start from the same noise, and so did the earlier call with seed 9: the noise
    // follows the seed, not the text or the chunk's position.
    EXPECT_EQ(input(Stage::sampler, "noise_init", 1), input(Stage::sampler, "noise_init", 2));
    EXPECT_EQ(input(Stage::sampler, "noise_init", 0), input(Stage::sampler, "noise_init", 1));
}

TEST_F(StyleTTS2ManagerTest, ReferencesAreReadAt24kHzMono) {
    publishLexicon(managerLexicon);
    manager().initialize();
    // One second of stereo at 44.1 kHz. Brought to 24 kHz mono it is 24000 samples, and the 81
    // frames fit 24000 / 300 + 1.
    const fs::path stereo = tamsel::testing::writeWav(published_.path() / "stereo.wav", 44100, 2, 44100,
                                                      tamsel::testing::sineWave(220, 44100));
    manager().synthesizeIPA("kæt", stereo);
    EXPECT_EQ(inputShape(Stage::refEncoder, "mel"), (std::vector<std::size_t>{1, 1, 80, 81}));

    const fs::path empty = tamsel::testing::writeWav(published_.path() / "empty.wav", 24000, 1, 0,
                                                     tamsel::testing::sineWave(220, 24000));
    // A recording without samples is no error; it still yields one frame.
    EXPECT_EQ(manager().referenceMel(empty).frames, 1);
    manager().synthesizeTokenIds(std::vector<std::int32_t>{0, 53}, empty);
    // This is call 1, although referenceMel() ran in between: computing the mel does not run the
    // reference encoder.
    EXPECT_EQ(inputShape(Stage::refEncoder, "mel", 1), (std::vector<std::size_t>{1, 1, 80, 1}));

    const fs::path text = published_.path() / "notes.txt";
    tamsel::testing::writeFile(text, "these are not samples");
    const StyleTTS2Error error = failure([&] { manager().synthesizeIPA("kæt", text); });
    EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::unsupportedReferenceAudio);
    EXPECT_TRUE(error.description().starts_with("StyleTTS2 reference audio could not be loaded: "));

    // A mel computed once can be passed in place of the file. The 2400 samples give 2400 / 300 + 1
    // = 9 frames. It is call 2, so the unreadable file above never reached the encoder.
    const StyleTTS2MelExtractor::Mel mel = manager().referenceMel(reference());
    manager().synthesizeTokenIds(std::vector<std::int32_t>{0, 53}, mel.mel, mel.frames);
    EXPECT_EQ(inputShape(Stage::refEncoder, "mel", 2), (std::vector<std::size_t>{1, 1, 80, 9}));
}

TEST_F(StyleTTS2ManagerTest, NothingRunsBeforeInitialize) {
    EXPECT_EQ(failure([&] { manager().synthesize("cat", reference()); }).description(),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
    EXPECT_EQ(failure([&] { manager().synthesizeIPA("kæt", reference()); }).errorCase(),
              StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(
        failure([&] { manager().synthesizeTokenIds(std::vector<std::int32_t>{0}, reference()); }).errorCase(),
        StyleTTS2Error::Case::notInitialized);
    // Even the mel alone, which needs no encoder run, is refused before initialization.
    EXPECT_EQ(failure([&] { manager().referenceMel(reference()); }).errorCase(),
              StyleTTS2Error::Case::notInitialized);
}

// A cleanup while the first of two chunks is in the decoder makes the second fail.
TEST_F(StyleTTS2ManagerTest, ACleanupBetweenChunksFailsTheNextChunk) {
    publishLexicon(managerLexicon);
    manager().initialize();
    std::promise<void> release;
    // Shared, so that the script holds its own copy and any later decoder call would pass straight
    // through once the promise is set.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> entered = false;
    models_.backend(Stage::decoderUpsample)
        .setScript([&, released](const tamsel::testing::FakeModelBackend::Request& r) {
            // Set before the wait, which tells the test thread that the first chunk has reached
            // the decoder.
            entered = true;
            released.wait();
            platform::DictionaryFeatureProvider outputs;
            outputs.set("waveform",
                        platform::FeatureValue(r.output("waveform", {1, 600}, std::vector<double>(600, 0))));
            return outputs;
        });
    std::string text;
    for (int word = 0; word < 60; ++word) {
        text += "cat ";
    }
    // Runs on its own thread, because the decoder blocks it until the test lets go.
    auto synthesis = std::async(std::launch::async, [&] { return manager().synthesize(text, reference()); });
    ASSERT_TRUE(tamsel::testing::waitUntil([&] { return entered.load(); }));
    // cleanup() has to return while the decoder is still held; if it waited for the running
    // synthesis, the release on the next line would never come. Releasing first would let the
    // second chunk start before the cleanup.
    manager().cleanup();
    release.set_value();
    try {
        // get() rethrows on this thread what the synthesis threw on its own.
        synthesis.get();
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::notInitialized);
    }
    // The second chunk failed before its first stage, so the text encoder ran just for the first
    // one.
    EXPECT_EQ(models_.backend(Stage::textEncoder).calls().size(), 1U);
}

} // namespace
} // namespace sonqua
