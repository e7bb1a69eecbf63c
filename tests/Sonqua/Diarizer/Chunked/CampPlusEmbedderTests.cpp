/*
 * Runs the CAM++ speaker embedder on scripted models, from samples or a WAV file through the
 * preprocessor and the embedding model to a vector of unit length. The scripted models record what
 * they receive, which lets the tests check scaling and resampling as well as the result. Further
 * cases cover named errors, a preprocessor supplied as a package, and the comparison of two
 * embeddings. The last fixture serves the models from a loopback hub and checks that files already
 * present are used without further requests.
 */
#include "Sonqua/Diarizer/Chunked/CampPlusEmbedder.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedCampPlusModels.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedCampPlusModels;
using CampPlusOptions = ScriptedCampPlusModels::Options;

// Returns the message of the ASRError that was thrown, or an empty string if nothing was, which
// then fails the caller's comparison. Exceptions of other types pass through and fail the test.
std::string campPlusFailure(const std::function<void()>& run) {
    try {
        run();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.message();
    }
    return "";
}

TEST(CampPlusEmbedderTest, SamplesReachThePreprocessorScaledAndTheEmbeddingComesBackAtUnitLength) {
    ScriptedCampPlusModels models;
    CampPlusEmbedder embedder(CampPlusModels::load(models.folder()));
    EXPECT_EQ(embedder.embed(std::vector<float>{0.5f, -0.25f, 0.0f}), (std::vector<float>{0.6f, 0.8f}));
    // Samples are scaled by 32768 to the 16-bit range: 0.5 becomes 16384 and -0.25 becomes -8192.
    EXPECT_EQ(models.waveforms(), (std::vector<std::vector<float>>{{16384, -8192, 0}}));
    // The scripted preprocessor hands its input on as features, so equality shows that the model
    // received the preprocessor's output unchanged.
    EXPECT_EQ(models.features(), models.waveforms());
    EXPECT_EQ(embedder.models().preprocessor->configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(embedder.models().model->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);
}

TEST(CampPlusEmbedderTest, AnAllZeroEmbeddingStaysZero) {
    // The length of this vector is 0, and dividing by it would give NaN, which compares unequal to
    // 0.
    ScriptedCampPlusModels models(CampPlusOptions{.embedding = std::vector<float>(192, 0.0f)});
    CampPlusEmbedder embedder(CampPlusModels::load(models.folder()));
    EXPECT_EQ(embedder.embed(std::vector<float>(1600, 0.1f)), std::vector<float>(192, 0.0f));
}

TEST(CampPlusEmbedderTest, AFileIsConvertedToSixteenKilohertzFirst) {
    ScriptedCampPlusModels models;
    tamsel::testing::TemporaryDirectory directory;
    // One second at 8000 Hz, so the preprocessor should receive 16000 samples after conversion.
    const auto bytes = AudioWAV::data(std::vector<float>(8000, 0.25f), 8000, false);
    tamsel::testing::writeFile(directory.path() / "voice.wav", std::string(bytes.begin(), bytes.end()));
    CampPlusEmbedder embedder(CampPlusModels::load(models.folder()));
    EXPECT_EQ(embedder.embed(directory.path() / "voice.wav").size(), 2u);
    ASSERT_EQ(models.waveforms().size(), 1u);
    EXPECT_EQ(models.waveforms()[0].size(), 16000u);
}

TEST(CampPlusEmbedderTest, MissingOutputsAndModelsAreNamed) {
    // Each entry renames one output. Loading still succeeds, and the error appears only when embed
    // looks for the expected name.
    const std::vector<std::pair<CampPlusOptions, std::string>> outputs{
        {CampPlusOptions{.featuresOutput = "feature"}, "CAM++ preprocessor produced no `features`"},
        {CampPlusOptions{.embeddingOutput = "vector"}, "CAM++ produced no `embedding`"},
    };
    for (const auto& [options, message] : outputs) {
        ScriptedCampPlusModels models(options);
        CampPlusEmbedder embedder(CampPlusModels::load(models.folder()));
        EXPECT_EQ(campPlusFailure([&] { embedder.embed(std::vector<float>(160, 0.1f)); }), message);
    }
    ScriptedCampPlusModels models;
    // Here load itself fails, because the folder holds the embedding model but no preprocessor;
    // the message names the missing one.
    tamsel::testing::TemporaryDirectory onlyModel;
    fs::copy(models.folder() / "CamPlusPlus.mlmodelc", onlyModel.path() / "CamPlusPlus.mlmodelc",
             fs::copy_options::recursive);
    EXPECT_EQ(campPlusFailure([&] { CampPlusModels::load(onlyModel.path()); }),
              "CAM++ model not found: CamPlusPreprocessor");
}

TEST(CampPlusEmbedderTest, APackagedPreprocessorIsCompiledAndLoads) {
    ScriptedCampPlusModels models(CampPlusOptions{.preprocessorAsPackage = true});
    // modelsExist does not count the package, yet load accepts the folder. A false answer
    // therefore doesn't mean that loading will fail.
    EXPECT_FALSE(CampPlusModels::modelsExist(models.folder()));
    CampPlusEmbedder embedder(CampPlusModels::load(models.folder()));
    EXPECT_EQ(embedder.embed(std::vector<float>{0.5f}), (std::vector<float>{0.6f, 0.8f}));
}

TEST(CampPlusEmbedderTest, CosineUsesTheShorterLength) {
    std::vector<float> a(192, 0.0f);
    std::vector<float> b(100, 0.0f);
    // Index 99 is the last one both vectors share, and a[150] lies beyond the shorter vector and
    // is ignored. The result 0.5 * 0.5 = 0.25 is a plain dot product; dividing by the lengths
    // would give 1. Callers must pass unit vectors to get a true cosine.
    a[99] = 0.5f;
    b[99] = 0.5f;
    a[150] = 1.0f;
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine(a, b), 0.25f);
    EXPECT_EQ(CampPlusEmbedder::cosine({}, b), 0.0f);
    const std::vector<float> unit{0.6f, 0.8f};
    EXPECT_FLOAT_EQ(CampPlusEmbedder::cosine(unit, unit), 1.0f);
}

// The pair published on the loopback hub, downloaded into a home of the test's own.
class CampPlusDownloadTest : public tamsel::testing::HubTest {
protected:
    // The body runs after the members are built, so the published folder already exists when it is
    // added to the hub.
    CampPlusDownloadTest() { hub_.addFolder("Ravensk/campplus-coreml", "", published_.folder()); }

    fs::path folder() const { return home_.dataHome() / "Sonqua" / "Models" / "campplus"; }

    tamsel::testing::IsolatedHome home_;
    ScriptedCampPlusModels published_;
};

TEST_F(CampPlusDownloadTest, AFolderWithOneModelIsDownloadedAndThenUsedAsItIs) {
    // One of the two models is put in place beforehand, since a half-filled folder must not pass
    // for a complete one.
    fs::create_directories(folder());
    fs::copy(published_.folder() / "CamPlusPlus.mlmodelc", folder() / "CamPlusPlus.mlmodelc",
             fs::copy_options::recursive);
    EXPECT_FALSE(CampPlusModels::modelsExist(folder()));
    EXPECT_EQ(CampPlusModels::download(false, {}, context()), folder());
    EXPECT_TRUE(CampPlusModels::modelsExist(folder()));
    EXPECT_EQ(logLines("CampPlusModels").back(), "Downloading CAM++ models from HuggingFace...");
    // Taken after the download as the baseline; the check that it is above 0 makes sure the hub
    // was really used.
    const std::size_t requests = hub_.requests().size();
    EXPECT_GT(requests, 0u);

    const auto embedder = CampPlusEmbedder::load({}, context());
    EXPECT_EQ(embedder->embed(std::vector<float>{0.1f}), (std::vector<float>{0.6f, 0.8f}));
    // An unchanged count shows that load found the folder by itself and fetched nothing.
    EXPECT_EQ(hub_.requests().size(), requests);
    const auto lines = logLines("CampPlusModels");
    // The last two log lines come from load: first the models are found in place, then they are
    // loaded.
    EXPECT_EQ(lines[lines.size() - 2], "CAM++ models already present at: " + folder().string());
    EXPECT_EQ(lines.back(), "Loaded CAM++ speaker-embedding models");
}

} // namespace
} // namespace sonqua
