#include "Sonqua/Shared/Hub/AsrModelFiles.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using Names = AsrModelFiles::FileNames;
using Precision = ParakeetEncoderPrecision;

TEST(AsrModelFilesTest, EachVersionsRepositoryFilesAndVariant) {
    struct Case {
        AsrModelVersion version;
        Precision precision;
        std::string_view repository;
        std::string folder;
        Names names;
        std::optional<std::string_view> variant;
    };
    const std::vector<Case> cases{
        {AsrModelVersion::v2,
         Precision::int8,
         "Ravensk/parakeet-tdt-0.6b-v2-coreml",
         "parakeet-tdt-0.6b-v2",
         {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc", "parakeet_vocab.json"},
         std::nullopt},
        {AsrModelVersion::v3,
         Precision::int8,
         "Ravensk/parakeet-tdt-0.6b-v3-coreml",
         "parakeet-tdt-0.6b-v3",
         {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"},
         "int8"},
        {AsrModelVersion::v3,
         Precision::int8V2,
         "Ravensk/parakeet-tdt-0.6b-v3-coreml",
         "parakeet-tdt-0.6b-v3",
         {"Encoder_v2.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"},
         "int8-v2"},
        {AsrModelVersion::v3,
         Precision::int4,
         "Ravensk/parakeet-tdt-0.6b-v3-coreml",
         "parakeet-tdt-0.6b-v3",
         {"EncoderInt4.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"},
         "int4"},
        {AsrModelVersion::redux,
         Precision::int4,
         "Ravensk/parakeet-redux-coreml",
         "parakeet-redux",
         {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"},
         std::nullopt},
        // Precision matters for v3 only.
        {AsrModelVersion::ultra,
         Precision::int4,
         "Ravensk/parakeet-ultra-coreml",
         "parakeet-ultra",
         {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc", "parakeet_vocab.json"},
         std::nullopt},
        {AsrModelVersion::tdtCtc110m,
         Precision::int8,
         "Ravensk/parakeet-tdt-ctc-110m-coreml",
         "parakeet-tdt-ctc-110m",
         {"Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc", "parakeet_vocab.json"},
         std::nullopt},
        {AsrModelVersion::tdtJa,
         Precision::int8,
         "Ravensk/parakeet-0.6b-ja-coreml",
         "parakeet-ja",
         {"Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto label = std::string(c.version.name()) + " " + std::string(c.precision.rawValue());
        EXPECT_EQ(AsrModelFiles::repo(c.version).rawValue(), c.repository) << label;
        EXPECT_EQ(AsrModelFiles::repo(c.version).folderName(), c.folder) << label;
        EXPECT_EQ(AsrModelFiles::getModelFileNames(c.version, c.precision), c.names) << label;
        EXPECT_EQ(AsrModelFiles::hubVariant(c.version, c.precision), c.variant) << label;
    }
}

TEST(AsrModelFilesTest, RequiredModelsLeaveOutTheVocabularyAndTheFusedEncoder) {
    using Set = std::set<std::string>;
    EXPECT_EQ(
        AsrModelFiles::getRequiredModels(AsrModelVersion::v2, Precision::int8),
        (Set{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}));
    EXPECT_EQ(AsrModelFiles::getRequiredModels(AsrModelVersion::v3, Precision::int4),
              (Set{"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
                   "JointDecisionv3.mlmodelc"}));
    EXPECT_EQ(
        AsrModelFiles::getRequiredModels(AsrModelVersion::ultra, Precision::int4),
        (Set{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}));
    EXPECT_EQ(AsrModelFiles::getRequiredModels(AsrModelVersion::tdtCtc110m, Precision::int8),
              (Set{"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"}));
    EXPECT_EQ(AsrModelFiles::getRequiredModels(AsrModelVersion::tdtJa, Precision::int8),
              (Set{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}));
    EXPECT_EQ(AsrModelFiles::requiredModelNames(),
              AsrModelFiles::getRequiredModels(AsrModelVersion::v2, Precision::int8));
}

class ModelsExistTest : public ::testing::Test {
protected:
    // Creates every required model (as a folder) and, when asked, the vocabulary in root/folder.
    fs::path fill(const std::string& folder, AsrModelVersion version, bool withVocabulary = true) {
        const fs::path directory = directory_.path() / folder;
        for (const auto& name : AsrModelFiles::getRequiredModels(version, Precision::int8))
            fs::create_directories(directory / name);
        if (withVocabulary)
            std::ofstream(directory / AsrModelFiles::getModelFileNames(version, Precision::int8).vocabulary)
                << "[]";
        return directory;
    }
    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(ModelsExistTest, TheRepositoryFolderBesideTheGivenOneIsJudged) {
    const fs::path ultra = fill("parakeet-ultra", AsrModelVersion::ultra);
    EXPECT_TRUE(AsrModelFiles::modelsExist(ultra, AsrModelVersion::ultra, Precision::int8));
    EXPECT_TRUE(AsrModelFiles::modelsExist(ultra.string() + "/", AsrModelVersion::ultra, Precision::int8));
    // Another last component: the sibling named after the repository decides.
    EXPECT_TRUE(
        AsrModelFiles::modelsExist(directory_.path() / "elsewhere", AsrModelVersion::ultra, Precision::int8));
    EXPECT_FALSE(AsrModelFiles::modelsExist(ultra, AsrModelVersion::v3, Precision::int8));

    const fs::path noVocabulary = fill("parakeet-tdt-0.6b-v2", AsrModelVersion::v2, false);
    EXPECT_FALSE(AsrModelFiles::modelsExist(noVocabulary, AsrModelVersion::v2, Precision::int8));
    // A dangling link counts as present: only existence is looked at.
    fs::create_directory_symlink(directory_.path() / "nowhere", noVocabulary / "parakeet_vocab.json");
    EXPECT_TRUE(AsrModelFiles::modelsExist(noVocabulary, AsrModelVersion::v2, Precision::int8));
}

TEST_F(ModelsExistTest, TheVersionCanComeFromThePath) {
    const fs::path redux = fill("parakeet-redux", AsrModelVersion::redux);
    EXPECT_TRUE(AsrModelFiles::modelsExist(redux));
    // Capital letters still name redux, whose files sit in its lower-case sibling.
    EXPECT_TRUE(AsrModelFiles::modelsExist(directory_.path() / "PARAKEET-REDUX"));
    // No repository name: v3 with the int8 encoder.
    EXPECT_FALSE(AsrModelFiles::modelsExist(directory_.path() / "models"));
    fill("parakeet-tdt-0.6b-v3", AsrModelVersion::v3);
    EXPECT_TRUE(AsrModelFiles::modelsExist(directory_.path() / "models"));
}

TEST(AsrModelsErrorTest, EachCaseDescribesItself) {
    EXPECT_STREQ(AsrModelsError::modelNotFound("vocab.json", "/m/vocab.json").what(),
                 "ASR model 'vocab.json' not found at: /m/vocab.json");
    EXPECT_STREQ(AsrModelsError::downloadFailed("x").what(), "Failed to download ASR models: x");
    EXPECT_STREQ(AsrModelsError::loadingFailed("Vocabulary parsing failed").what(),
                 "Failed to load ASR models: Vocabulary parsing failed");
    EXPECT_STREQ(AsrModelsError::modelCompilationFailed("x").what(),
                 "Failed to compile ASR models: x. Try deleting the models and re-downloading.");
}

} // namespace
} // namespace sonqua
