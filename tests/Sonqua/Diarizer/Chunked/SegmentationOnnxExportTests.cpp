#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Diarizer/Chunked/SegmentationProcessor.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/PyannoteSegmentationExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "tests/Support/EspeakConversation.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using Export = PyannoteSegmentationExport;

platform::ModelConfiguration onCpu() {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    return configuration;
}

// The bundle `name` described by `describe`, over a copy of `graph`.
fs::path writeBundle(const fs::path& folder, std::string_view name,
                     platform::ModelManifest (*describe)(std::uint64_t), const fs::path& graph) {
    const fs::path bundle = folder / std::string(name);
    describe(fs::file_size(graph)).writeBundle(bundle);
    fs::copy_file(graph, bundle / std::string(Export::graphFile), fs::copy_options::overwrite_existing);
    return bundle;
}

class SegmentationOnnxExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tamsel::testing::makeDiarizerExportGraphs(graphs_.path())) {
            GTEST_SKIP() << "python3-onnx cannot make the test graphs";
        }
    }
    fs::path graph() const { return graphs_.path() / "segmentation.onnx"; }

    tamsel::testing::TemporaryDirectory graphs_;
    tamsel::testing::TemporaryDirectory bundles_;
};

// The chunked diarizer's bundle feeds its "audio" to the graph's "input_values" and decodes the graph's
// "logits" as its "segments": the winning class of each frame becomes its local speakers.
TEST_F(SegmentationOnnxExportTest, TheChunkedBundleRunsTheExportsPortsUnderItsOwnNames) {
    const auto model =
        platform::Model::load(writeBundle(bundles_.path(), ModelNames::Diarizer::segmentationFile,
                                          &Export::chunkedManifest, graph()),
                              onCpu());
    // The graph scores class c of frame f with sample 7 f + c.
    std::vector<float> audio(Export::windowSamples, 0.0f);
    for (std::size_t frame = 0; frame < Export::windowFrames; ++frame) {
        audio[frame * Export::classes + frame % Export::classes] = 0.9f;
    }
    const auto segments = SegmentationProcessor().getSegments(audio, *model, Export::windowSamples);

    ASSERT_EQ(segments.activity.frames, Export::windowFrames);
    const std::vector<std::vector<float>> rows{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                               {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    for (std::size_t frame = 0; frame < Export::windowFrames; ++frame) {
        for (std::size_t speaker = 0; speaker < 3; ++speaker) {
            ASSERT_EQ(segments.activity.at(frame, speaker), rows[frame % Export::classes][speaker])
                << "frame " << frame;
        }
    }
}

// The offline diarizer's bundle takes a batch of windows at once and gives each its own frames.
TEST_F(SegmentationOnnxExportTest, TheOfflineBundleRunsABatchOfWindows) {
    const auto model =
        platform::Model::load(writeBundle(bundles_.path(), ModelNames::OfflineDiarizer::segmentationFile,
                                          &Export::offlineManifest, graph()),
                              onCpu());
    std::vector<float> audio(3 * Export::windowSamples, 0.0f);
    for (std::size_t window = 0; window < 3; ++window) {
        // Window w's first frame goes to class w + 1.
        audio[window * Export::windowSamples + window + 1] = 0.9f;
    }
    const auto input = MultiArrayFloats::makeFloat32({3, 1, Export::windowSamples}, audio);
    const auto output = model->prediction(platform::DictionaryFeatureProvider({{"audio", input}}));
    const auto segments = output.multiArray("segments");
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->shape(), (std::vector<std::size_t>{3, Export::windowFrames, Export::classes}));
    const std::vector<float> values = MultiArrayFloats::readFloats(*segments);
    for (std::size_t window = 0; window < 3; ++window) {
        const auto first =
            values.begin() + static_cast<std::ptrdiff_t>(window * Export::windowFrames * Export::classes);
        EXPECT_EQ(std::max_element(first, first + Export::classes) - first,
                  static_cast<std::ptrdiff_t>(window + 1));
    }
}

// A graph damaged in the cache fails the bundle's load naming the graph file.
TEST_F(SegmentationOnnxExportTest, ADamagedGraphFailsTheLoadNamingIt) {
    const fs::path bundle = writeBundle(bundles_.path(), ModelNames::Diarizer::segmentationFile,
                                        &Export::chunkedManifest, graph());
    const fs::path cached = bundle / std::string(Export::graphFile);
    tamsel::testing::writeFile(cached, std::string(fs::file_size(graph()), 'x'));
    try {
        platform::Model::load(bundle, onCpu());
        FAIL() << "a damaged graph loaded";
    } catch (const platform::ModelError& error) {
        EXPECT_NE(std::string(error.what()).find(std::string(Export::graphFile)), std::string::npos)
            << error.what();
    }
}

// Speech regions of a list of frames that are speech, each frame `frameSeconds` long.
struct Region {
    double start;
    double end;
};

std::vector<Region> regions(const std::vector<bool>& speech, double frameSeconds) {
    std::vector<Region> found;
    for (std::size_t frame = 0; frame < speech.size(); ++frame) {
        if (!speech[frame]) {
            continue;
        }
        const double start = static_cast<double>(frame) * frameSeconds;
        if (!found.empty() && start - found.back().end < 1e-9) {
            found.back().end = start + frameSeconds;
        } else {
            found.push_back({start, start + frameSeconds});
        }
    }
    return found;
}

// With the real network, downloaded by name into the user's models folder: over a two-voice conversation,
// every turn's speech starts and ends within 200 ms of where it truly does, and nothing is heard between
// turns. Pauses inside a turn may split it; its first onset and last offset are what count.
TEST(SegmentationOnnxExportHubTest, TheHubsSegmentationFindsTheSpeechOfAConversation) {
    const bool mirrors = AppLogger::mirrorsToConsole();
    AppLogger::setMirrorsToConsole(false);
    const std::shared_ptr<void> restoreMirrors(nullptr,
                                               [mirrors](void*) { AppLogger::setMirrorsToConsole(mirrors); });
    tamsel::testing::ScopedEnvironment environment;
    for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL"}) {
        environment.unset(name);
    }
    const fs::path root = MLModelConfigurationUtils::defaultModelsDirectory();
    try {
        LinuxModelDownloader::download(Export::entry(), root,
                                       {std::string(ModelNames::Diarizer::segmentationFile)},
                                       DownloadConfig::defaultConfig(), nullptr, std::nullopt, {});
    } catch (...) {
        if (!tamsel::testing::hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %s is not reachable from this machine\n",
                    std::string(Export::repository).c_str());
        GTEST_SKIP();
    }
    const auto model = platform::Model::load(root / Repo(Repo::diarizer).folderName() /
                                                 std::string(ModelNames::Diarizer::segmentationFile),
                                             onCpu());

    tamsel::testing::TemporaryDirectory folder;
    const auto conversation = tamsel::testing::EspeakConversation::make(folder.path());
    ASSERT_FALSE(conversation.turns.empty()) << "espeak-ng and sox made no speech";

    // Windows of 10 s one after the other; frame f of a window covers 10 s / 589 from f on.
    const double frameSeconds = 10.0 / static_cast<double>(Export::windowFrames);
    std::vector<bool> speech;
    for (std::size_t start = 0; start < conversation.samples.size(); start += Export::windowSamples) {
        const std::size_t count = std::min(Export::windowSamples, conversation.samples.size() - start);
        const auto segments = SegmentationProcessor().getSegments(
            std::span(conversation.samples).subspan(start, count), *model, Export::windowSamples);
        for (std::size_t frame = 0; frame < segments.activity.frames; ++frame) {
            speech.push_back(segments.activity.at(frame, 0) + segments.activity.at(frame, 1) +
                                 segments.activity.at(frame, 2) >
                             0);
        }
    }
    const std::vector<Region> heard = regions(speech, frameSeconds);
    for (std::size_t i = 0; i < conversation.turns.size(); ++i) {
        const auto& turn = conversation.turns[i];
        std::vector<Region> inside;
        for (const Region& region : heard) {
            if (region.end > turn.startSeconds - 0.4 && region.start < turn.endSeconds + 0.4) {
                inside.push_back(region);
            }
        }
        ASSERT_FALSE(inside.empty()) << "turn " << i << " was not heard";
        const double startError = inside.front().start - turn.startSeconds;
        const double endError = inside.back().end - turn.endSeconds;
        std::printf("turn %zu: %.2f-%.2f s, heard %.2f-%.2f s\n", i, turn.startSeconds, turn.endSeconds,
                    inside.front().start, inside.back().end);
        EXPECT_LE(std::abs(startError), 0.2) << "turn " << i;
        EXPECT_LE(std::abs(endError), 0.2) << "turn " << i;
    }
    // Nothing is heard in the silences between turns, beyond the slack at their edges.
    for (const Region& region : heard) {
        const bool nearTurn = std::ranges::any_of(conversation.turns, [&](const auto& turn) {
            return region.end > turn.startSeconds - 0.2 && region.start < turn.endSeconds + 0.2;
        });
        EXPECT_TRUE(nearTurn) << "speech heard at " << region.start << "-" << region.end << " s";
    }
}

} // namespace
} // namespace sonqua
