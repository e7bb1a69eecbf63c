/*
 * Runs the manager from text to samples against scripted models, without real inference.
 * Initialize loads a store from the cache folder, synthesize splits the text into chunks and sends
 * each through the stages, and cleanup unloads the store. The tests hold the manager to that order
 * and check how chunks are joined, how the language decides the chunk size, and what happens when
 * cleanup comes in the middle of a synthesis.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3Manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3ModelStore.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedSupertonicModels.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::ScriptedSupertonicModels;
using Stage = ScriptedSupertonicModels::Stage;

// The value counts must equal the products of the shapes, 1 * 50 * 256 and 1 * 8 * 16.
Supertonic3VoiceStyle silentStyle() {
    return {"zero",
            std::vector<float>(50 * 256, 0.0f),
            {1, 50, 256},
            std::vector<float>(8 * 16, 0.0f),
            {1, 8, 16}};
}

// The scripted models installed in a cache of the test's own.
class Supertonic3ManagerTest : public tamsel::testing::HubTest {
protected:
    // The members already exist when this body runs, so the manager is built before the model
    // files are. That works because nothing is loaded until initialize.
    Supertonic3ManagerTest() {
        environment_.set("HOME", (modelsRoot() / "home").string());
        models_.write(folder());
    }

    fs::path folder() const { return modelsRoot() / "supertonic-3"; }
    static Supertonic3Error failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const Supertonic3Error& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return Supertonic3Error::configLoadFailedError("none");
    }

    // Declared before the manager, so it is destroyed after it.
    ScriptedSupertonicModels models_;
    Supertonic3Manager manager_{modelsRoot(), platform::ComputeUnits::cpuAndGPU};
};

TEST_F(Supertonic3ManagerTest, IsReadyOnlyBetweenInitializeAndCleanup) {
    EXPECT_EQ(manager_.store(), nullptr);
    EXPECT_FALSE(manager_.isAvailable());
    // A store that has loaded nothing already answers with the default configuration.
    EXPECT_EQ(Supertonic3ModelStore(std::nullopt, platform::ComputeUnits::all,
                                    Supertonic3VectorEstimator::defaultVariant())
                  .config(),
              (Supertonic3Config{{44100, 512}, {6, 24}}));
    EXPECT_EQ(failure([&] { manager_.synthesize("Hi", "en", silentStyle(), 0, 1.0f, 0.05f); }).description(),
              "Supertonic3 manager has not been initialized. Call initialize() first.");
    // Cleaning up a manager that was never initialized must do nothing.
    manager_.cleanup();

    manager_.initialize();
    // The second call must not load again, which the single "ready" line in the log confirms.
    manager_.initialize();
    EXPECT_TRUE(manager_.isAvailable());
    EXPECT_EQ(logLines("Supertonic3Manager"),
              std::vector<std::string>{"Supertonic-3 ready (compute units: cpuAndGPU)"});
    const auto first = manager_.store();
    ASSERT_NE(first, nullptr);

    manager_.cleanup();
    EXPECT_FALSE(manager_.isAvailable());
    // Cleanup unloads the store as well as dropping it, so a caller that still holds it gets
    // notInitialized instead of a working model.
    EXPECT_EQ(failure([&] { first->textEncoder(); }).errorCase(), Supertonic3Error::notInitialized);
    EXPECT_EQ(failure([&] { manager_.synthesize("Hi", "en", silentStyle(), 0, 1.0f, 0.05f); }).errorCase(),
              Supertonic3Error::notInitialized);
    manager_.initialize();
    // Initializing again builds a new store and does not revive the unloaded one.
    EXPECT_NE(manager_.store(), first);
}

TEST_F(Supertonic3ManagerTest, AnUnreadableCharacterTableLeavesTheManagerNotReady) {
    // This is valid JSON, but its entry is a string. The table is read during initialize, so the
    // problem surfaces there and not at the first synthesis.
    std::ofstream(folder() / "unicode_indexer.json") << R"(["a"])";
    const Supertonic3Error error = failure([&] { manager_.initialize(); });
    EXPECT_EQ(error.errorCase(), Supertonic3Error::unicodeIndexerLoadFailed);
    EXPECT_FALSE(manager_.isAvailable());
    EXPECT_EQ(manager_.store(), nullptr);
}

TEST_F(Supertonic3ManagerTest, ChunksAreJoinedBySilenceAndTheirDurationsAdded) {
    manager_.initialize();
    const Supertonic3Manager::Result one = manager_.synthesize("One.", "en", silentStyle(), 0, 1.0f, 0.05f);
    EXPECT_EQ(one.samples.size(), 44100u);
    EXPECT_FLOAT_EQ(one.duration, 1.0f);

    const Supertonic3Manager::Result two =
        manager_.synthesize("One.\n\nTwo.", "en", silentStyle(), 0, 1.0f, 0.05f);
    // The scripted models give one second per chunk, and the gap is 0.05 * 44100 = 2205 samples.
    // The second chunk therefore starts at 44100 + 2205 = 46305.
    ASSERT_EQ(two.samples.size(), 44100u + 2205u + 44100u);
    EXPECT_EQ(two.samples[44099], 0.25f);
    EXPECT_TRUE(std::all_of(two.samples.begin() + 44100, two.samples.begin() + 46305,
                            [](float s) { return s == 0; }));
    EXPECT_EQ(two.samples[46305], 0.25f);
    EXPECT_FLOAT_EQ(two.duration, 2.05f);

    const Supertonic3Manager::Result joined =
        manager_.synthesize("One.\n\nTwo.", "en", silentStyle(), 0, 1.0f, 0.0f);
    EXPECT_EQ(joined.samples.size(), 88200u);
    const Supertonic3Manager::Result tiny =
        manager_.synthesize("One.\n\nTwo.", "en", silentStyle(), 0, 1.0f, 0.00001f);
    // 0.00001 s is 0.44 of a sample and adds none, yet the requested silence still counts in the
    // reported duration. The duration is thus a sum of seconds, not the sample count divided by
    // the rate.
    EXPECT_EQ(tiny.samples.size(), 88200u);
    EXPECT_FLOAT_EQ(tiny.duration, 2.00001f);

    EXPECT_EQ(
        failure([&] { manager_.synthesize(" \n ", "en", silentStyle(), 0, 1.0f, 0.05f); }).description(),
        "Supertonic3 received empty text after normalization.");
    // A silence that is not finite has no sample count, so it is refused as a bad argument and not
    // as a Supertonic3Error.
    EXPECT_THROW(manager_.synthesize("One.", "en", silentStyle(), 0, 1.0f, std::nanf("")),
                 std::invalid_argument);
    EXPECT_THROW(manager_.synthesize("One.", "en", silentStyle(), 0, 1.0f, INFINITY), std::invalid_argument);
}

TEST_F(Supertonic3ManagerTest, KoreanAndJapaneseChunksAreShorterAndLanguageCodesExact) {
    EXPECT_EQ(Supertonic3Manager::maxChunkLength("ko"), 57);
    EXPECT_EQ(Supertonic3Manager::maxChunkLength("ja"), 57);
    EXPECT_EQ(Supertonic3Manager::maxChunkLength("en"), 70);
    // The length lookup takes an unknown code as an ordinary language and does not complain.
    // Refusing "KO" is left to synthesize.
    EXPECT_EQ(Supertonic3Manager::maxChunkLength("KO"), 70);
    manager_.initialize();
    // 60 characters: one chunk at 70, two at 57.
    const std::string text = std::string(29, 'a') + " " + std::string(30, 'b');
    manager_.synthesize(text, "en", silentStyle(), 0, 1.0f, 0.0f);
    EXPECT_EQ(models_.backend(Stage::durationPredictor).calls().size(), 1u);
    manager_.synthesize(text, "ko", silentStyle(), 0, 1.0f, 0.0f);
    // The backend keeps its calls over the whole test: one from the English run plus two from the
    // Korean run.
    EXPECT_EQ(models_.backend(Stage::durationPredictor).calls().size(), 3u);
    EXPECT_EQ(failure([&] { manager_.synthesize(text, "KO", silentStyle(), 0, 1.0f, 0.0f); }).errorCase(),
              Supertonic3Error::unsupportedLanguage);
}

TEST_F(Supertonic3ManagerTest, ACleanupDuringSynthesisFailsTheNextStage) {
    manager_.initialize();
    // The script cleans up while its own stage is running, then returns the latent unchanged as a
    // valid result. The failure can therefore only come from the manager asking the unloaded store
    // for the next model.
    models_.backend(Stage::vectorEstimator).setScript([this](const FakeModelBackend::Request& r) {
        manager_.cleanup();
        const platform::MultiArray& latent = *r.inputs.featureValue("noisy_latent")->multiArrayValue();
        platform::DictionaryFeatureProvider outputs;
        outputs.set("denoised_latent", platform::FeatureValue(r.output("denoised_latent", latent.shape(),
                                                                       FakeModelBackend::values(latent))));
        return outputs;
    });
    EXPECT_EQ(failure([&] { manager_.synthesize("One.", "en", silentStyle(), 1, 1.0f, 0.05f); }).errorCase(),
              Supertonic3Error::notInitialized);
    // The vocoder must not run at all once the store is unloaded.
    EXPECT_TRUE(models_.backend(Stage::vocoder).calls().empty());
    EXPECT_FALSE(manager_.isAvailable());
}

} // namespace
} // namespace sonqua
