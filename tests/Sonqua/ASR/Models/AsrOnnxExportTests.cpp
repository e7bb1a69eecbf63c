#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Manager/AsrTranscription.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using sonqua::AsrManager;
using sonqua::AsrModelsLoader;
using sonqua::AsrModelVersion;
using sonqua::ParakeetTdtExport;
using sonqua::TdtDecoderState;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeGraphBundle;

constexpr std::size_t tokenCount = 8193;
// The test encoder's frame j reads samples 1280 j to 1280 j + 11 as its decision rows: tokens 0 to 5,
// the blank, then the five duration classes. Each decision is written into all eight mel frames of its
// encoder frame, so that a window starting on any mel frame reads it in the encoder frame that holds it.
constexpr std::size_t samplesPerFrame = 1280;
constexpr std::size_t samplesPerMelFrame = 160;
constexpr std::size_t firstDurationRow = 7;

void decide(std::vector<float>& samples, std::size_t frame, std::size_t row, std::size_t durationClass) {
    for (std::size_t mel = 0; mel < samplesPerFrame; mel += samplesPerMelFrame) {
        const std::size_t first = frame * samplesPerFrame + mel;
        samples[first + row] = 10;
        samples[first + firstDurationRow + durationClass] = 10;
    }
}

void writeVocabularyText(const fs::path& file) {
    std::ofstream(file) << tamsel::testing::tdtVocabularyText(
        tokenCount, {"<unk>", "\u2581hello", "\u2581wor", "ld", ".", "\u2581again"});
}

// The v3 export's bundles, each over the test graph that stands in for its export graph, and its
// vocabulary file made from a vocabulary text.
fs::path writeExportModelSet(const fs::path& graphs, const fs::path& folder) {
    const std::map<std::string_view, std::string> testGraphs{
        {ParakeetTdtExport::preprocessorGraph, "nemo128.onnx"},
        {ParakeetTdtExport::encoderGraph, "encoder.onnx"},
        {ParakeetTdtExport::decoderJointGraph, "decoder_joint.onnx"},
    };
    for (const auto& bundle : ParakeetTdtExport::v3().bundles) {
        if (bundle.graphFile.empty()) {
            bundle.describe(0).writeBundle(folder / bundle.name);
            continue;
        }
        const fs::path graph = graphs / testGraphs.at(bundle.graphFile);
        writeGraphBundle(bundle.describe(fs::file_size(graph)), graph, folder / bundle.name);
    }
    writeVocabularyText(folder / "vocab.txt");
    sonqua::ParakeetVocabularyText::convert(folder / "vocab.txt", tokenCount,
                                            folder / ParakeetTdtExport::v3().vocabularyFile);
    return folder;
}

class AsrOnnxExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = new TemporaryDirectory();
        const fs::path graphs = directory_->path() / "graphs";
        fs::create_directories(graphs);
        if (!tamsel::testing::makeTdtExportGraphs(graphs, tokenCount)) {
            return;
        }
        const fs::path folder = writeExportModelSet(graphs, directory_->path() / "parakeet-tdt-0.6b-v3-onnx");
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        manager_ = new AsrManager(sonqua::ASRConfig::defaultConfig(),
                                  AsrModelsLoader::loadLocal(folder, AsrModelVersion::v3, configuration));
    }
    static void TearDownTestSuite() {
        delete manager_;
        manager_ = nullptr;
        delete directory_;
        directory_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(manager_) << "python3-onnx could not make the test graphs"; }

    static sonqua::ASRResult transcribe(const std::vector<float>& samples) {
        TdtDecoderState state = TdtDecoderState::make(2);
        return sonqua::AsrTranscription::transcribe(*manager_, samples, state);
    }

    static inline TemporaryDirectory* directory_ = nullptr;
    static inline AsrManager* manager_ = nullptr;
};

TEST_F(AsrOnnxExportTest, TheExportsGraphsRecognizeThroughTheLoaderAndTheManager) {
    // Two seconds: "▁hello" at frame 3, "▁wor" "ld" at 6 and 7 (the second lasting two frames), "▁again"
    // at 10; silence, a blank of one frame, everywhere else.
    std::vector<float> samples(32000, 0.0f);
    decide(samples, 3, 1, 1);
    decide(samples, 6, 2, 1);
    decide(samples, 7, 3, 2);
    decide(samples, 10, 5, 1);
    tamsel::testing::ScopedEnvironment environment;
    environment.unset("TDT_EMISSION_DELAY_FRAMES");
    const sonqua::ASRResult result = transcribe(samples);

    EXPECT_EQ(result.text, "hello world again");
    ASSERT_TRUE(result.tokenTimings);
    std::vector<std::int64_t> ids;
    for (const auto& timing : *result.tokenTimings) {
        ids.push_back(timing.tokenId);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3, 5}));
    // The export's joint bundle sets no emission delay, so each token starts at its own frame; the
    // environment still moves them.
    for (const auto& [delay, expectedStarts] :
         {std::pair<const char*, std::vector<double>>{nullptr, {0.24, 0.48, 0.56, 0.80}},
          {"1", {0.16, 0.40, 0.48, 0.72}}}) {
        if (delay) {
            environment.set("TDT_EMISSION_DELAY_FRAMES", delay);
        }
        const sonqua::ASRResult timed = delay ? transcribe(samples) : result;
        ASSERT_TRUE(timed.tokenTimings);
        ASSERT_EQ(timed.tokenTimings->size(), expectedStarts.size());
        for (std::size_t i = 0; i < expectedStarts.size(); ++i) {
            EXPECT_NEAR((*timed.tokenTimings)[i].startTime, expectedStarts[i], 1e-9)
                << "token " << i << ", delay " << (delay ? delay : "unset");
        }
    }
}

TEST_F(AsrOnnxExportTest, LongAudioLosesAndDoublesNoWordAtTheWindowSeams) {
    // Seventy seconds, longer than four windows: a word every 1.6 s, cycling through the five of the
    // vocabulary.
    const std::vector<std::string> texts{"hello", "wor", "ld", ".", "again"};
    std::vector<float> samples(70 * 16000, 0.0f);
    std::vector<std::int64_t> expectedIds;
    std::vector<std::size_t> expectedFrames;
    for (std::size_t frame = 5; (frame + 2) * samplesPerFrame <= samples.size(); frame += 20) {
        const auto token = static_cast<std::size_t>(expectedIds.size() % 5 + 1);
        decide(samples, frame, token, 1);
        expectedIds.push_back(static_cast<std::int64_t>(token));
        expectedFrames.push_back(frame);
    }
    ASSERT_GT(samples.size(), 4 * 240000u);

    const sonqua::ASRResult result = transcribe(samples);
    ASSERT_TRUE(result.tokenTimings);
    std::vector<std::int64_t> ids;
    for (const auto& timing : *result.tokenTimings) {
        ids.push_back(timing.tokenId);
    }
    EXPECT_EQ(ids, expectedIds);
    if (ids.size() == expectedIds.size()) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Within a frame of the frame before its emission, whichever window gave it.
            const double expected = static_cast<double>(expectedFrames[i] - 1) * 0.08;
            EXPECT_NEAR((*result.tokenTimings)[i].startTime, expected, 0.08 + 1e-9) << "word " << i;
        }
    }
}

} // namespace
