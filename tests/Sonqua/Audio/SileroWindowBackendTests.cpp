#include "Sonqua/Audio/SileroWindowBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr int rate = 16000;

// The detector's bundle as the Linux model set makes it, over the real Silero graph.
fs::path windowBundle(const fs::path& folder, const fs::path& graph) {
    const fs::path bundle = folder / std::string(ModelNames::VAD::sileroVadFile);
    SileroVadExport::bundleManifest(fs::file_size(graph)).writeBundle(bundle);
    fs::copy_file(graph, bundle / std::string(SileroVadExport::graphFile));
    return bundle;
}

// The graph itself, one 512-sample step a prediction, its state an input and an output.
fs::path stepBundle(const fs::path& folder, const fs::path& graph) {
    platform::ModelManifest manifest = SileroVadExport::bundleManifest(fs::file_size(graph));
    manifest.backend = "onnx";
    manifest.description = SileroVadExport::stepInterface();
    const fs::path bundle = folder / "SileroStep.mlmodelc";
    manifest.writeBundle(bundle);
    fs::copy_file(graph, bundle / std::string(SileroVadExport::graphFile));
    return bundle;
}

// espeak-ng's words at 16 kHz, cut to the speech itself: the clip starts and ends on samples louder
// than the quietest speech, so the silences put around it are where the speech is not.
std::vector<float> spokenClip(const fs::path& folder, const std::string& voice, const std::string& text) {
    const fs::path spoken = folder / "clip.wav";
    const fs::path raw = folder / "clip.f32";
    if (!tamsel::testing::runToSuccess({"espeak-ng", "-v", voice, "-w", spoken.string(), text}) ||
        !tamsel::testing::runToSuccess({"sox", spoken.string(), "-r", "16000", "-c", "1", "-e",
                                        "floating-point", "-b", "32", "-t", "raw", raw.string()})) {
        return {};
    }
    const std::string bytes = tamsel::testing::readFile(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const auto loud = [](float sample) { return std::fabs(sample) > 0.02f; };
    const auto first = std::ranges::find_if(samples, loud);
    const auto last = std::ranges::find_if(samples.rbegin(), samples.rend(), loud).base();
    return first < last ? std::vector<float>(first, last) : std::vector<float>{};
}

struct SpokenSignal {
    std::vector<float> samples;
    // The true speech, in seconds.
    std::vector<std::pair<double, double>> speech;
};

class SileroWindowBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph_ = tamsel::testing::fetchedOnnxFixture("silero_vad.onnx");
        if (!graph_) {
            GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
        }
        AppLogger::setMirrorsToConsole(false);
        SileroWindowBackend::registerOnce();
    }
    void TearDown() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    // Three sentences in two voices, each after the silence before it.
    SpokenSignal spokenSignal(const std::vector<double>& silences, bool onWindows = false) {
        const std::vector<std::pair<std::string, std::string>> sentences = {
            {"en-us", "The harbour plans were approved this morning after a long debate."},
            {"en+f3", "Please send the revised figures to the finance team by Friday."},
            {"en-us", "We will meet again next week to review the results."},
        };
        SpokenSignal signal;
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            signal.samples.resize(signal.samples.size() + static_cast<std::size_t>(silences[i] * rate), 0.0f);
            std::vector<float> clip = spokenClip(folder_.path(), sentences[i].first, sentences[i].second);
            if (clip.empty()) {
                return {};
            }
            if (onWindows) {
                signal.samples.resize((signal.samples.size() + 4095) / 4096 * 4096, 0.0f);
                clip.resize(clip.size() / 4096 * 4096);
            }
            const double start = static_cast<double>(signal.samples.size()) / rate;
            signal.samples.insert(signal.samples.end(), clip.begin(), clip.end());
            signal.speech.emplace_back(start, static_cast<double>(signal.samples.size()) / rate);
        }
        signal.samples.resize(signal.samples.size() + static_cast<std::size_t>(silences.back() * rate), 0.0f);
        return signal;
    }

    std::optional<fs::path> graph_;
    tamsel::testing::TemporaryDirectory folder_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

// The window's probability is the largest of its eight steps', and its state the last step's: the same
// network run step by step over the same audio, context and state carried, gives the same numbers.
TEST_F(SileroWindowBackendTest, AWindowIsItsEightStepsWithTheLargestProbabilityAndTheLastState) {
    const SpokenSignal signal = spokenSignal({0.7, 1.3, 1.6, 1.0});
    ASSERT_FALSE(signal.samples.empty()) << "espeak-ng and sox made no speech";
    VadManager manager(VadConfig{}, platform::Model::load(windowBundle(folder_.path(), *graph_)));
    const std::vector<VadResult> windows = manager.processAudioSamples(signal.samples);

    const auto step = platform::Model::load(stepBundle(folder_.path(), *graph_));
    auto audio = MultiArray::make({1, 576}, MultiArrayDataType::float32);
    auto state = MultiArray::make({2, 1, 128}, MultiArrayDataType::float32);
    std::vector<float> padded = signal.samples;
    padded.resize(windows.size() * 4096, padded.back());
    double largestDifference = 0;
    for (std::size_t window = 0; window < windows.size(); ++window) {
        float largest = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t start = window * 4096 + k * 512;
            // The 64 samples before the step; zeros before the signal.
            for (std::size_t i = 0; i < 576; ++i) {
                audio->data<float>()[i] = start + i >= 64 ? padded[start + i - 64] : 0.0f;
            }
            const auto outputs =
                step->prediction(DictionaryFeatureProvider({{"input", audio}, {"state", state}}));
            largest = std::max(largest, static_cast<float>(outputs.multiArray("output")->number(0)));
            std::memcpy(state->data<float>(), outputs.multiArray("stateN")->data<float>(),
                        256 * sizeof(float));
        }
        largestDifference =
            std::max(largestDifference, std::fabs(double(largest) - windows[window].probability));
        const VadState& carried = windows[window].outputState;
        ASSERT_EQ(carried.hiddenState, std::vector<float>(state->data<float>(), state->data<float>() + 128));
        ASSERT_EQ(carried.cellState,
                  std::vector<float>(state->data<float>() + 128, state->data<float>() + 256));
    }
    std::printf("%zu windows, largest difference from the steps' largest %.3g\n", windows.size(),
                largestDifference);
    EXPECT_LE(largestDifference, 1e-6);
}

// Edges as the detector sees them: each segment with the speech pad taken off again.
struct EdgeErrors {
    double largest = 0;
    bool cutsSpeech = false;
};

EdgeErrors edgeErrors(const std::vector<VadSegment>& segments, const SpokenSignal& signal, double pad) {
    EdgeErrors errors;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const double start = segments[i].startTime + pad;
        const double end = segments[i].endTime - pad;
        const auto [onset, offset] = signal.speech[i];
        std::printf("  speech %6.3f-%6.3f s, segment %6.3f-%6.3f s, edges off by %+4.0f and %+4.0f ms\n",
                    onset, offset, segments[i].startTime, segments[i].endTime, (start - onset) * 1000,
                    (end - offset) * 1000);
        errors.largest = std::max({errors.largest, std::fabs(start - onset), std::fabs(end - offset)});
        errors.cutsSpeech =
            errors.cutsSpeech || segments[i].startTime > onset || segments[i].endTime < offset;
    }
    return errors;
}

// Three sentences between silences of 0.7 to 1.6 s, at the meeting transcriber's threshold and the
// detector's default one: one segment a sentence. Edges that fall on the 256 ms windows the segmentation
// works in come out within 100 ms; edges inside a window within that window, never cutting speech off.
TEST_F(SileroWindowBackendTest, SegmentsSpokenSentencesAtTheirEdges) {
    const VadSegmentationConfig segmentation = VadSegmentationConfig::defaultConfig();
    const double pad = segmentation.speechPadding();
    for (const bool onWindows : {true, false}) {
        const SpokenSignal signal = spokenSignal({0.7, 1.3, 1.6, 1.0}, onWindows);
        ASSERT_FALSE(signal.samples.empty()) << "espeak-ng and sox made no speech";
        for (const float threshold : {0.5f, VadConfig{}.defaultThreshold}) {
            SCOPED_TRACE(fmt::format("edges on windows: {}, threshold {}", onWindows, threshold));
            VadConfig config;
            config.defaultThreshold = threshold;
            const fs::path folder = folder_.path() / fmt::format("{}-{}", onWindows, threshold);
            VadManager manager(config, platform::Model::load(windowBundle(folder, *graph_)));
            std::printf("edges on windows: %s, threshold %.2f\n", onWindows ? "yes" : "no", threshold);
            const auto segments = manager.segmentSpeech(signal.samples, segmentation);
            ASSERT_EQ(segments.size(), signal.speech.size());
            const EdgeErrors errors = edgeErrors(segments, signal, pad);
            EXPECT_FALSE(errors.cutsSpeech);
            EXPECT_LE(errors.largest, onWindows ? 0.1 : 4096.0 / rate);
        }
    }
}

// The stream of windows the meeting transcriber feeds: a start and an end event a sentence (the last end
// once a silence as long as the shortest one counted has followed), at the edges the batch segmentation
// finds.
TEST_F(SileroWindowBackendTest, StreamsSpokenSentencesAsStartsAndEndsAtTheirEdges) {
    const VadSegmentationConfig segmentation = VadSegmentationConfig::defaultConfig();
    const auto pad = static_cast<double>(segmentation.speechPadSamples()) / rate;
    const SpokenSignal signal = spokenSignal({0.7, 1.3, 1.6, 1.5}, true);
    ASSERT_FALSE(signal.samples.empty()) << "espeak-ng and sox made no speech";
    VadConfig config;
    config.defaultThreshold = 0.5f;
    VadManager manager(config, platform::Model::load(windowBundle(folder_.path(), *graph_)));

    VadStreamState state = VadManager::makeStreamState();
    std::vector<VadStreamEvent> events;
    for (std::size_t start = 0; start < signal.samples.size(); start += 4096) {
        const std::size_t length = std::min<std::size_t>(4096, signal.samples.size() - start);
        const VadStreamResult result = manager.processStreamingChunk(
            std::span(signal.samples).subspan(start, length), state, segmentation, false, 2);
        state = result.state;
        if (result.event) {
            events.push_back(*result.event);
        }
    }
    ASSERT_EQ(events.size(), 2 * signal.speech.size());
    for (std::size_t i = 0; i < signal.speech.size(); ++i) {
        const auto [onset, offset] = signal.speech[i];
        EXPECT_TRUE(events[2 * i].isStart());
        EXPECT_TRUE(events[2 * i + 1].isEnd());
        EXPECT_NEAR(static_cast<double>(events[2 * i].sampleIndex) / rate + pad, onset, 0.1);
        EXPECT_NEAR(static_cast<double>(events[2 * i + 1].sampleIndex) / rate - pad, offset, 0.1);
    }
}

TEST_F(SileroWindowBackendTest, ATruncatedGraphFailsItsLoadNamingTheGraph) {
    const fs::path bundle = windowBundle(folder_.path(), *graph_);
    const fs::path graph = bundle / std::string(SileroVadExport::graphFile);
    fs::resize_file(graph, fs::file_size(graph) / 2);
    try {
        platform::Model::load(bundle);
        FAIL() << "a truncated graph loaded";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(std::string(SileroVadExport::graphFile)), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace sonqua
