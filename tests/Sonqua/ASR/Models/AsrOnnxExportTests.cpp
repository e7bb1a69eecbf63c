#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/Onnx/OnnxCopyCounts.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "tests/Support/OnnxBackendRecorder.h"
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
        folder_ = folder;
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
    static inline fs::path folder_;
};

// The graphs each bundle of the export runs, as the loader opens them.
constexpr const char* graphBundles[] = {"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "JointDecisionv3.mlmodelc"};

TEST_F(AsrOnnxExportTest, TheConfiguredThreadCountIsTheOneEverySessionIsMadeWith) {
    for (const std::optional<int> threads :
         {std::optional<int>(2), std::optional<int>(1), std::optional<int>()}) {
        const tamsel::testing::OnnxBackendRecorder recorder;
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        configuration.threadCount = threads;
        const sonqua::AsrModels models =
            AsrModelsLoader::loadLocal(folder_, AsrModelVersion::v3, configuration);
        for (const char* bundle : graphBundles) {
            const platform::ModelManifest manifest = platform::ModelManifest::readBundle(folder_ / bundle);
            // Without a count of its own each graph runs on the bundle's, within the machine's cores.
            const int expected = threads.value_or(
                std::min<int>(*manifest.onnx->threads,
                              static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))));
            EXPECT_EQ(recorder.sessionThreads(bundle), std::vector<int>{expected})
                << bundle << ", " << (threads ? std::to_string(*threads) : "none") << " asked";
        }
    }
}

// Passes at their own length, in one pass or in windows: the encoder gets no mel frame beyond the audio's,
// and the ONNX back end copies only the lengths it casts to the graph's integers.
TEST_F(AsrOnnxExportTest, PassesKeepTheirOwnLengthAndReachTheRuntimeWithoutACopy) {
    ASSERT_FALSE(manager_->padsToWindow());
    EXPECT_EQ(manager_->windowSamples(), 240000);
    EXPECT_EQ(manager_->singlePassSamples(), 480000);
    // Whole hops of the test front end; the second not whole encoder frames.
    for (const std::size_t count : {24000u, 32160u, 400000u, 560000u, 1000000u}) {
        const tamsel::testing::OnnxBackendRecorder recorder;
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        AsrManager manager(sonqua::ASRConfig::defaultConfig(),
                           AsrModelsLoader::loadLocal(folder_, AsrModelVersion::v3, configuration));
        std::vector<float> samples(count, 0.0f);
        // A word every 3.2 s, so that every window of long audio has speech to decode.
        for (std::size_t frame = 3; (frame + 2) * samplesPerFrame <= count; frame += 40) {
            decide(samples, frame, 1, 1);
        }
        const platform::onnx::CopyCounts before = platform::onnx::copyCounts();
        TdtDecoderState state = TdtDecoderState::make(2);
        const sonqua::ASRResult result = sonqua::AsrTranscription::transcribe(manager, samples, state);
        const platform::onnx::CopyCounts after = platform::onnx::copyCounts();
        EXPECT_EQ(result.text.substr(0, 5), "hello") << count;

        std::vector<std::size_t> melFrames = recorder.inputTimeAxes("Encoder.mlmodelc", "mel");
        std::vector<std::size_t> audio = recorder.inputTimeAxes("Preprocessor.mlmodelc", "audio_signal");
        ASSERT_EQ(melFrames.size(), audio.size()) << count;
        ASSERT_FALSE(audio.empty()) << count;
        std::size_t longest = 0;
        // Windows decoded at once reach the graphs in any order: the passes of each, shortest first.
        std::sort(melFrames.begin(), melFrames.end());
        std::sort(audio.begin(), audio.end());
        for (std::size_t i = 0; i < audio.size(); ++i) {
            // No more than the front end's own frames of the pass's samples: one per hop and one more.
            EXPECT_LE(melFrames[i], audio[i] / 160 + 1) << count << ", pass " << i;
            longest = std::max(longest, audio[i]);
        }
        // One pass of the audio as it is, or windows of the long-audio driver, none padded. The last window
        // takes the rest and the seam's lead-in, not a whole window reaching back over decoded audio.
        if (count <= 480000) {
            EXPECT_EQ(audio, std::vector<std::size_t>{count});
        } else {
            EXPECT_GT(audio.size(), 1u);
            // Windows of at most 15 s; speech a little over one pass goes in two of at most 21 s.
            if (count <= 576000) {
                EXPECT_EQ(audio.size(), 2u) << count;
                EXPECT_LE(longest, 336000u) << count;
            } else {
                EXPECT_LE(longest, 240000u) << count;
            }
            // The windows overlap by little more than a second at each seam.
            std::size_t decoded = 0;
            for (const std::size_t n : audio) {
                decoded += n;
            }
            EXPECT_LE(decoded, count + (audio.size() - 1) * 18 * samplesPerFrame) << count;
        }
        EXPECT_EQ(after.layout - before.layout, 0u) << count;
    }
}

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
