/*
 * Checks how AsrModelsLoader turns a folder of model bundles and a vocabulary into an AsrModels
 * value, both through load, which may ask the hub, and through loadLocal, which must not. The
 * fixture either publishes a version on the test hub or writes it straight into the folder named
 * after its repository. Tests then remove or break single pieces to see which are required and
 * which only cost a warning. Offline mode is switched on after the folder is filled, so that
 * whatever is absent from disk stays absent.
 */
#include "Sonqua/ASR/Models/AsrModelsLoader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/Model.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "tests/Sonqua/ASR/Models/ModelFolders.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;
using tamsel::testing::fillFolder;
using tamsel::testing::publish;
using tamsel::testing::smallVocabulary;

// What every loaded test vocabulary must equal. The key is the token ID, and the word-boundary
// mark U+2581 stays in the piece as it was in the file.
const Vocabulary smallPieces{{0, "<unk>"}, {1, "\u2581the"}, {2, "s"}};

// Names are taken for int8 whatever precision a test loads with; publishing, filling the cache and
// the vocabulary name must agree on this.
std::set<std::string> required(AsrModelVersion version) {
    return AsrModelFiles::getRequiredModels(version, ParakeetEncoderPrecision::int8);
}

std::string vocabularyName(AsrModelVersion version) {
    return AsrModelFiles::getModelFileNames(version, ParakeetEncoderPrecision::int8).vocabulary;
}

class AsrModelsLoadingTest : public tamsel::testing::HubTest {
protected:
    // Offline mode is static state. Resetting it here also covers a test that an ASSERT ended
    // early; left on, it would keep the next test from reaching the hub.
    ~AsrModelsLoadingTest() override { ModelHub::setOfflineMode(false); }

    void publishVersion(AsrModelVersion version) {
        publish(hub_, std::string(AsrModelFiles::repo(version).rawValue()), required(version),
                vocabularyName(version));
    }
    // Has to be the folder name the loader expects for the repository, or it would look past the
    // files written here.
    fs::path folder(AsrModelVersion version) const {
        return modelsRoot() / AsrModelFiles::repo(version).folderName();
    }
    void fillCache(AsrModelVersion version) {
        fillFolder(folder(version), required(version), vocabularyName(version));
    }
    bool logged(const std::string& line) const {
        const auto lines = logLines("AsrModels");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(AsrModelsLoadingTest, EveryModelIsFetchedAndLoadedWithItsOwnComputeUnits) {
    publishVersion(AsrModelVersion::ultra);
    const fs::path directory = folder(AsrModelVersion::ultra);
    // Published under the int8 names but loaded as int4: the log below still names
    // Encoder.mlmodelc, so for this version the precision doesn't change the encoder's file name.
    const AsrModels models =
        AsrModelsLoader::load(directory, std::nullopt, AsrModelVersion::ultra, ParakeetEncoderPrecision::int4,
                              ComputeUnits::cpuAndGPU, {}, context());
    ASSERT_TRUE(models.preprocessor && models.encoder && models.decoder && models.joint);
    EXPECT_FALSE(models.ctcHead);
    EXPECT_EQ(models.version, AsrModelVersion::ultra);
    EXPECT_EQ(models.vocabulary, smallPieces);
    EXPECT_EQ(models.configuration, AsrModelsLoader::defaultConfiguration());
    // The compute units passed to load reach the encoder alone. The preprocessor stays on the CPU,
    // and the decoder keeps the units of the default configuration.
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(models.encoder->configuration().computeUnits, ComputeUnits::cpuAndGPU);
    EXPECT_EQ(models.decoder->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(models.joint->configuration().allowLowPrecisionAccumulationOnGPU);
    // The whole log is compared, order included, so an added, dropped or moved line fails. The
    // decoder has no line of its own, and the joint model's line names no units.
    EXPECT_EQ(logLines("AsrModels"),
              (std::vector<std::string>{
                  "Loading ASR models from: " + directory.string(),
                  "Loaded Preprocessor.mlmodelc with compute units: cpuOnly",
                  "Loaded Encoder.mlmodelc with compute units: cpuAndGPU",
                  "Loaded JointDecisionv3.mlmodelc",
                  "Loaded vocabulary with 3 tokens from " + directory.string() + "/parakeet_vocab.json",
                  "Successfully loaded all ASR models with optimized compute units",
              }));
}

TEST_F(AsrModelsLoadingTest, TheFusedModelLoadsWithoutAnEncoderAndWithoutACtcHeadOffline) {
    fillCache(AsrModelVersion::tdtCtc110m);
    // Any attempt to fetch the CTC head now fails without reaching the hub, which the empty
    // request list at the end confirms.
    ModelHub::setOfflineMode(true);
    const AsrModels models =
        AsrModelsLoader::load(folder(AsrModelVersion::tdtCtc110m), std::nullopt, AsrModelVersion::tdtCtc110m,
                              ParakeetEncoderPrecision::int8, std::nullopt, {}, context());
    EXPECT_FALSE(models.encoder);
    EXPECT_FALSE(models.ctcHead);
    // With no separate encoder the preprocessor gets the neural engine too, where for ultra it
    // runs on the CPU only.
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    const auto warnings = this->warnings("AsrModels");
    // The CTC head is optional: its absence costs exactly one warning and the load still succeeds.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("CTC head model not available: ")) << warnings[0];
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(AsrModelsLoadingTest, ALocalCtcHeadIsUsedAndABrokenOneIsReportedBeforeTheHubIsAsked) {
    fillCache(AsrModelVersion::tdtCtc110m);
    ModelHub::setOfflineMode(true);
    const fs::path head = folder(AsrModelVersion::tdtCtc110m) / "CtcHead.mlmodelc";
    tamsel::testing::writeBundle(folder(AsrModelVersion::tdtCtc110m), "CtcHead.mlmodelc");
    const auto load = [&] {
        return AsrModelsLoader::load(folder(AsrModelVersion::tdtCtc110m), std::nullopt,
                                     AsrModelVersion::tdtCtc110m, ParakeetEncoderPrecision::int8,
                                     std::nullopt, {}, context());
    };
    EXPECT_TRUE(load().ctcHead);
    EXPECT_TRUE(logged("[Beta] Loaded CTC head model from local directory"));

    // The bundle's directory stays while a file it needs goes, so the head is found but can't be
    // loaded.
    fs::remove(head / "coremldata.bin");
    EXPECT_FALSE(load().ctcHead);
    const auto warnings = this->warnings("AsrModels");
    // Both warnings come from the second load, since the first found a working head. Their order
    // shows that the local bundle is tried before the hub.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "CTC head model found but failed to load: " + head.string());
    EXPECT_TRUE(warnings[1].starts_with("CTC head model not available: "));
}

TEST_F(AsrModelsLoadingTest, AMissingVocabularyFailsTheLoad) {
    // The empty name leaves the vocabulary out, so the folder holds every model and nothing else.
    fillFolder(folder(AsrModelVersion::ultra), required(AsrModelVersion::ultra), "");
    ModelHub::setOfflineMode(true);
    const fs::path vocabulary = folder(AsrModelVersion::ultra) / "parakeet_vocab.json";
    try {
        AsrModelsLoader::load(folder(AsrModelVersion::ultra), std::nullopt, AsrModelVersion::ultra,
                              ParakeetEncoderPrecision::int8, std::nullopt, {}, context());
        FAIL() << "loaded without a vocabulary";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        // The error carries the full path of the file that was looked for, not just the folder.
        EXPECT_EQ(error.location(), vocabulary);
    }
}

TEST_F(AsrModelsLoadingTest, ALocalLoadNeedsEveryTokenBeforeTheBlank) {
    const fs::path directory = modelsRoot() / "local-v2";
    fillFolder(directory, required(AsrModelVersion::v2), "");
    // Writes a JSON array whose index is the token ID: a count of 1023 gives p0 to p1022, which
    // leaves ID 1023 without a token.
    const auto writeVocabulary = [&](int count) {
        nlohmann::json pieces = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            pieces.push_back("p" + std::to_string(i));
        std::ofstream(directory / "parakeet_vocab.json") << pieces.dump();
    };
    // Turns either outcome into a string, so one comparison checks both that the load failed and
    // why.
    const auto failure = [&] {
        try {
            AsrModelsLoader::loadLocal(directory, AsrModelVersion::v2);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string("loaded");
    };
    writeVocabulary(1023);
    EXPECT_EQ(failure(),
              "Failed to load ASR models: Local vocabulary must contain every token before the blank ID");
    // One more token, p1023, fills the last ID before the blank, and the same folder loads.
    writeVocabulary(1024);
    EXPECT_EQ(failure(), "loaded");
    const AsrModels models = AsrModelsLoader::loadLocal(directory, AsrModelVersion::v2);
    EXPECT_EQ(models.preprocessor->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_FALSE(models.ctcHead);

    // A present but broken CTC head fails a local load.
    fs::create_directories(directory / "CtcHead.mlmodelc");
    // An empty directory counts as a present head. Where load only warns about a broken head,
    // loadLocal fails.
    EXPECT_NE(failure(), "loaded");
    // The broken head has to go first, so that the next failure can only come from the missing
    // decoder.
    fs::remove_all(directory / "CtcHead.mlmodelc");
    fs::remove_all(directory / "Decoder.mlmodelc");
    EXPECT_EQ(failure(),
              "ASR model 'Decoder.mlmodelc' not found at: " + (directory / "Decoder.mlmodelc").string());
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(AsrModelsLoadingTest, ConfigurationsForTheHostAndPredictionOptions) {
    tamsel::testing::ScopedEnvironment environment;
    // The variable is set and unset explicitly because build servers commonly define CI; otherwise
    // the result would depend on where the tests run.
    environment.set("CI", "");
    EXPECT_EQ(AsrModelsLoader::optimizedConfiguration(false).computeUnits, ComputeUnits::cpuOnly);
    EXPECT_FALSE(AsrModelsLoader::optimizedConfiguration(false).allowLowPrecisionAccumulationOnGPU);
    environment.unset("CI");
    EXPECT_EQ(AsrModelsLoader::optimizedConfiguration(true).computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(AsrModelsLoader::optimizedConfiguration(true).allowLowPrecisionAccumulationOnGPU);
    EXPECT_TRUE(AsrModelsLoader::optimizedPredictionOptions().outputBackings.empty());
    EXPECT_EQ(AsrModelsLoader::defaultConfiguration().computeUnits, ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(AsrModelsLoader::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
}

} // namespace
} // namespace sonqua
