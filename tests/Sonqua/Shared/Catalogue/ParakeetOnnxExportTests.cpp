/*
 * Tests the way from exported ONNX files to bundles that the model loader opens under the names
 * the recognizer expects. The vocabulary tests convert small text files and read the result back
 * with the real parser. The fixture tests wrap generated graphs in bundles and run them, feeding
 * the front end's output straight into the encoder, with values chosen so that a swapped axis
 * shows. The last test runs no model and compares the v3 and v2 export tables with the file names
 * the recognizer asks for.
 */
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelError.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::AsrModelsError;
using sonqua::ParakeetTdtExport;
using sonqua::ParakeetVocabularyText;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeGraphBundle;

// Binary mode keeps the line ends exactly as the tests write them. The stream is a temporary, so
// the file is flushed and closed before the next statement reads it.
void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Directory iteration has no fixed order, so the names are sorted to make the result comparable
// with a written list.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The 4 is the model's token count, so ids 0 to 3 must all appear. The blank holds the last one,
// 3, and is dropped, which leaves three entries.
TEST(ParakeetVocabularyTextTest, EveryTokenIdBecomesThePackagesVocabularyFileWithoutTheBlank) {
    TemporaryDirectory directory;
    // Windows line ends and a last line without one are read alike.
    writeText(directory.path() / "vocab.txt", "<unk> 0\r\n\u2581the 1\r\ns 2\r\n<blk> 3");
    ParakeetVocabularyText::convert(directory.path() / "vocab.txt", 4,
                                    directory.path() / "parakeet_vocab.json");

    const auto vocabulary =
        sonqua::VocabularyFile::parse(tamsel::testing::readFile(directory.path() / "parakeet_vocab.json"));
    // Stops here when parsing fails, since the next line dereferences the result.
    ASSERT_TRUE(vocabulary);
    EXPECT_EQ(*vocabulary, (sonqua::Vocabulary{{0, "<unk>"}, {1, "\u2581the"}, {2, "s"}}));
}

TEST(ParakeetVocabularyTextTest, AMalformedVocabularyFailsNamingTheFileAndWritesNothing) {
    struct Case {
        const char* name;
        std::string text;
        std::string problem;
    };
    const std::vector<Case> cases{
        {"missing id", "<unk> 0\n\u2581a 1\n<blk> 3\n", "token id 2 is missing"},
        {"cut short", "<unk> 0\n\u2581a 1\n\u2581b", "line 3 is not \"<piece> <id>\""},
        {"duplicate id", "<unk> 0\n\u2581a 1\n\u2581b 1\n\u2581c 2\n<blk> 3\n",
         "token id 1 is given twice (line 3)"},
        {"id beyond the model", "<unk> 0\n\u2581a 9\n",
         "token id 9 on line 2 is beyond the model's 4 tokens"},
        {"no id", "<unk> 0\n\u2581a one\n", "line 2 has no token id"},
        {"negative id", "<unk> 0\n\u2581a -1\n", "line 2 has no token id"},
        {"blank not last", "<blk> 0\n\u2581a 1\n\u2581b 2\n\u2581c 3\n",
         "the last token id 3 is not \"<blk>\""},
        {"second blank", "<unk> 0\n<blk> 1\n\u2581b 2\n<blk> 3\n", "token id 1 is a second \"<blk>\""},
        {"empty", "", "token id 0 is missing"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the listing below can't pick up files from an earlier
        // one.
        TemporaryDirectory directory;
        writeText(directory.path() / "vocab.txt", c.text);
        try {
            ParakeetVocabularyText::convert(directory.path() / "vocab.txt", 4,
                                            directory.path() / "parakeet_vocab.json");
            // Reached when nothing was thrown. It records the failure and lets the remaining cases
            // run.
            ADD_FAILURE() << c.name << ": converted";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(error.description(), "Failed to load ASR models: Vocabulary vocab.txt: " + c.problem)
                << c.name;
        }
        // The input must be the sole entry afterwards, which rules out a half-written result as
        // well as a leftover temporary file.
        EXPECT_EQ(folderEntries(directory.path()), std::vector<std::string>{"vocab.txt"}) << c.name;
    }
}

// The graphs are made once and shared by the tests of the suite, which read them and write their
// bundles into their own directory_. A test that needs a damaged graph must therefore damage its
// copy in the bundle.
class ParakeetOnnxExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        graphs_ = new TemporaryDirectory();
        // The same 7 is passed to decoderJointManifest further down, so change both together. The
        // result is kept rather than asserted here, and SetUp reports it for each test.
        made_ = tamsel::testing::makeTdtExportGraphs(graphs_->path(), 7);
    }
    static void TearDownTestSuite() {
        delete graphs_;
        // Cleared so that a repeated run of the suite doesn't start from a dangling pointer.
        graphs_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(made_) << "python3-onnx could not make the test graphs"; }

    // Valid between suite set-up and tear-down, while graphs_ points to a folder.
    static fs::path graph(const std::string& name) { return graphs_->path() / name; }

    TemporaryDirectory directory_;
    static inline TemporaryDirectory* graphs_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(ParakeetOnnxExportTest, TheFrontEndAndEncoderRunTheGraphsUnderTheRecognizersPortsWithInt32Lengths) {
    auto frontEnd = Model::load(
        writeGraphBundle(ParakeetTdtExport::preprocessorManifest(fs::file_size(graph("nemo128.onnx"))),
                         graph("nemo128.onnx"), directory_.path() / "Preprocessor.mlmodelc"));
    auto audio = MultiArray::make({1, 2560}, MultiArrayDataType::float32);
    for (std::size_t i = 0; i < audio->count(); ++i) {
        // A ramp from 0 to 0.999 that repeats every 1000 samples. Neighbouring samples differ, so
        // reading a wrong index gives a wrong value.
        audio->setNumber(i, static_cast<double>(i % 1000) / 1000.0);
    }
    auto audioLength = MultiArray::make({1}, MultiArrayDataType::int32);
    audioLength->setNumber(0, 2560);
    const auto mel = frontEnd->prediction(
        DictionaryFeatureProvider({{"audio_signal", audio}, {"audio_length", audioLength}}));
    const auto features = mel.multiArray("mel");
    const auto featureLength = mel.multiArray("mel_length");
    ASSERT_TRUE(features && featureLength);
    // 2560 samples at 160 per frame give 16 frames, each with 128 bands.
    ASSERT_EQ(features->shape(), (std::vector<std::size_t>{1, 128, 16}));
    EXPECT_EQ(featureLength->dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(featureLength->number(0), 16);
    // Band m of frame t is sample 160 t + m in the test graph.
    EXPECT_FLOAT_EQ(features->number(5 * 16 + 3), audio->number(160 * 3 + 5));

    auto encoder = Model::load(
        writeGraphBundle(ParakeetTdtExport::encoderManifest(
                             "encoder-model.int8.onnx", fs::file_size(graph("encoder.onnx")), std::nullopt),
                         graph("encoder.onnx"), directory_.path() / "Encoder.mlmodelc"));
    // The front end's outputs are the encoder's inputs as they are.
    const auto encoded = encoder->prediction(mel);
    const auto frames = encoded.multiArray("encoder");
    const auto frameCount = encoded.multiArray("encoder_length");
    ASSERT_TRUE(frames && frameCount);
    // The encoder keeps one frame in eight: 16 / 8 = 2.
    ASSERT_EQ(frames->shape(), (std::vector<std::size_t>{1, 1024, 2}));
    EXPECT_EQ(frameCount->dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(frameCount->number(0), 2);
    // Row m of frame j is feature m of frame 8 j.
    EXPECT_FLOAT_EQ(frames->number(5 * 2 + 1), features->number(5 * 16 + 8));
}

TEST_F(ParakeetOnnxExportTest, ATruncatedGraphFailsToLoadNamingItsFile) {
    const fs::path bundle =
        writeGraphBundle(ParakeetTdtExport::decoderJointManifest(
                             "decoder_joint-model.int8.onnx", fs::file_size(graph("decoder_joint.onnx")), 7),
                         graph("decoder_joint.onnx"), directory_.path() / "JointDecisionv3.mlmodelc");
    // Cuts the copy inside the bundle, after the manifest has recorded the full size. The file has
    // the name given to the manifest, not that of the source graph.
    fs::resize_file(bundle / "decoder_joint-model.int8.onnx", fs::file_size(graph("decoder_joint.onnx")) / 2);
    try {
        Model::load(bundle);
        ADD_FAILURE() << "loaded";
    } catch (const platform::ModelError& error) {
        EXPECT_NE(error.description().find("decoder_joint-model.int8.onnx"), std::string::npos)
            << error.description();
    }
}

TEST(ParakeetTdtExportTest, EachExportGivesEveryBundleTheRecognizerLoadsFromItsOwnFiles) {
    struct Case {
        const ParakeetTdtExport::Export& entry;
        sonqua::AsrModelVersion version;
        std::size_t tokenCount;
    };
    for (const Case& c : {Case{ParakeetTdtExport::v3(), sonqua::AsrModelVersion::v3, 8193},
                          Case{ParakeetTdtExport::v2(), sonqua::AsrModelVersion::v2, 1025}}) {
        const std::string name(c.entry.repository);
        EXPECT_EQ(c.entry.repo, sonqua::AsrModelFiles::repo(c.version)) << name;
        EXPECT_EQ(c.entry.tokenCount, c.tokenCount) << name;
        // The blank is the last token id, so the count is one more: 8192 + 1 for v3 and 1024 + 1
        // for v2.
        EXPECT_EQ(c.entry.tokenCount, static_cast<std::size_t>(c.version.blankId()) + 1) << name;
        EXPECT_EQ(c.entry.licence, "CC-BY-4.0") << name;
        const auto names =
            sonqua::AsrModelFiles::getModelFileNames(c.version, sonqua::ParakeetEncoderPrecision::int8);
        EXPECT_EQ(c.entry.vocabularyFile, names.vocabulary) << name;

        struct Set {
            std::span<const sonqua::LinuxModelFile> files;
            std::span<const sonqua::LinuxModelBundle> bundles;
            std::set<std::string> expected;
        };
        // The full-precision set replaces the encoder and joint alone, under the same bundle names
        // as the int8 set.
        const std::vector<Set> sets{
            {c.entry.files,
             c.entry.bundles,
             {"Preprocessor.mlmodelc", names.encoder, names.decoder, names.joint}},
            {c.entry.fullPrecisionFiles, c.entry.fullPrecisionBundles, {names.encoder, names.joint}},
        };
        for (const Set& set : sets) {
            // Collected afresh for each set, so a bundle must find its files in its own set's
            // list.
            std::set<std::string> local;
            for (const auto& file : set.files) {
                local.insert(std::string(file.localPath));
            }
            std::set<std::string> bundles;
            for (const auto& bundle : set.bundles) {
                const std::string bundleName(bundle.name);
                bundles.insert(bundleName);
                // 1000 is a made-up graph size; the manifest must hand it back unchanged.
                const platform::ModelManifest manifest = bundle.describe(1000);
                // A bundle without a graph file must describe neither an ONNX graph nor a backend,
                // and has no graph files to look up.
                if (bundle.graphFile.empty()) {
                    EXPECT_FALSE(manifest.onnx) << name << " " << bundleName;
                    EXPECT_FALSE(manifest.backend) << name << " " << bundleName;
                    continue;
                }
                ASSERT_TRUE(manifest.onnx) << name << " " << bundleName;
                EXPECT_EQ(manifest.onnx->graph,
                          (platform::onnx::OnnxGraphFile{std::string(bundle.graphFile), 1000}))
                    << name << " " << bundleName;
                // Every file a bundle runs is one the export fetches into it.
                std::vector<std::string> wanted{bundleName + "/" + std::string(bundle.graphFile)};
                // Data files are given relative to the bundle, so the bundle name goes in front to
                // match the local paths.
                for (const auto& data : manifest.onnx->dataFiles) {
                    wanted.push_back(bundleName + "/" + data.path);
                }
                for (const auto& file : wanted) {
                    EXPECT_TRUE(local.contains(file)) << name << " fetches no " << file;
                }
            }
            EXPECT_EQ(bundles, set.expected) << name;
        }
        // The vocabulary text is fetched beside the bundles.
        std::set<std::string> local;
        for (const auto& file : c.entry.files) {
            local.insert(std::string(file.localPath));
        }
        EXPECT_TRUE(local.contains(std::string(ParakeetTdtExport::vocabularyText))) << name;
    }
}

} // namespace
