/*
 * Checks two streaming speaker diarizers, Sortformer and Nemotron3, that run on ONNX exports,
 * first for their wiring and then for their accuracy. The wiring tests copy a small generated
 * graph into a bundle beside the manifest under test, load it on the CPU, plant known values in
 * the input chunk and look for them at the expected places of the output. The accuracy tests
 * download the real models, diarize a synthesized conversation of two voices and score the
 * segments against its known turns. Missing test tools or an unreachable hub skip a test, while a
 * conversation without speech fails it.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Diarizer.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3ExportBackend.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingState.h"
#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"
#include "Sonqua/Diarizer/Sortformer/SortformerModels.h"
#include "Sonqua/Diarizer/Speakers/DiarizationDER.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/Nemotron3DiarizationExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SortformerStreamingExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/SortformerConfig.h"
#include "tests/Support/EspeakConversation.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using ModelNames::Sortformer::Variant;

platform::ModelConfiguration onCpu() {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    return configuration;
}

float sigmoid(float x) {
    return 1.0f / (1.0f + std::exp(-x));
}

// Gives each wiring test freshly generated graphs in one temporary folder and a second folder to
// build its bundles in, so a bundle is a copy and the generated graph stays unchanged between the
// variants of a loop.
class StreamingDiarizerOnnxExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the bodies can use the
        // graphs without checking that they exist.
        if (!tamsel::testing::makeDiarizerExportGraphs(graphs_.path())) {
            GTEST_SKIP() << "python3-onnx cannot make the test graphs";
        }
    }
    // `manifest` written as `name` below the bundles' folder, over a copy of the generated `graph`.
    fs::path bundle(const std::string& name, const platform::ModelManifest& manifest,
                    std::string_view graphFile, const std::string& graph) const {
        const fs::path path = bundles_.path() / name;
        // Has to come before the copy: copy_file makes no parent folders, and nothing else here
        // makes the bundle's folder.
        manifest.writeBundle(path);
        fs::copy_file(graphs_.path() / graph, path / std::string(graphFile));
        return path;
    }

    // The manifests are built with a graph size. Taking it from the generated file keeps it equal
    // to the size of the copy that bundle() puts beside the manifest.
    std::uint64_t graphBytes(const std::string& graph) const { return fs::file_size(graphs_.path() / graph); }

    tamsel::testing::TemporaryDirectory graphs_;
    tamsel::testing::TemporaryDirectory bundles_;
};

// The Sortformer bundle feeds its int32 lengths to the graph's int64 ones and reads the graph's
// "spkcache_fifo_chunk_preds", "chunk_pre_encode_embs" and int64 "chunk_pre_encode_lengths" as its
// "speaker_preds", "chunk_pre_encoder_embs" and int32 "chunk_pre_encoder_lengths"; its embedded
// configuration is its variant's geometry.
TEST_F(StreamingDiarizerOnnxExportTest, TheSortformerBundleRenamesAndCastsTheExportsPorts) {
    for (const Variant variant : {Variant::fastV2, Variant::balancedV2}) {
        SCOPED_TRACE(std::string(variant.name()));
        const SortformerConfig config = variant.defaultConfiguration();
        const fs::path path =
            bundle(variant.name().data() + std::string(".mlmodelc"),
                   SortformerStreamingExport::bundleManifest(variant, graphBytes("sortformer.onnx")),
                   SortformerStreamingExport::graphFile, "sortformer.onnx");
        // The manifest and the wrapper both get their geometry from the same variant, so a
        // difference found below comes from what the bundle stores or how it is read.
        const SortformerModels models(config, platform::Model::load(path, onCpu()), 0);
        const auto embedded = models.embeddedConfig();
        // An assertion rather than an expectation, because the next check dereferences the
        // optional.
        ASSERT_TRUE(embedded);
        EXPECT_EQ(*embedded, (SortformerModels::EmbeddedConfig{config.chunkLen, config.chunkLeftContext,
                                                               config.chunkRightContext, config.fifoLen,
                                                               config.spkcacheLen}));

        const std::size_t melFrames = static_cast<std::size_t>(config.chunkMelFrames());
        // One row of 128 values per mel frame, and eight mel frames for each encoder frame. The
        // values not set below stay 0.
        std::vector<float> chunk(melFrames * 128, 0.0f);
        // Encoder frame j of the chunk says speaker j % 4 with 3, the others with -3.
        for (std::size_t frame = 0; frame < melFrames / 8; ++frame) {
            for (std::size_t speaker = 0; speaker < 4; ++speaker) {
                // Writes into the first mel row of each group of eight, in its first four columns.
                // Encoder frame 5, for example, starts at 5 * 8 * 128 = 5120 and belongs to
                // speaker 5 % 4 = 1, so index 5121 gets 3 while 5120, 5122 and 5123 get -3.
                chunk[frame * 8 * 128 + speaker] = speaker == frame % 4 ? 3.0f : -3.0f;
            }
        }
        const std::vector<float> spkcache(static_cast<std::size_t>(config.spkcacheLen) * 512, 0.0f);
        const std::vector<float> fifo(static_cast<std::size_t>(config.fifoLen) * 512, 0.0f);
        // The cache and the queue are passed at full capacity but with a length of 0, so both
        // count as empty. The chunk's length of 101 mel frames is no multiple of eight on purpose
        // of the check below.
        const auto output = models.runMainModel(chunk, 101, spkcache, 0, fifo, 0, config);

        // 101 / 8 is 12.6, and the started thirteenth encoder frame counts.
        EXPECT_EQ(output.chunkLength, 13);
        // The predictions hold the rows of the cache, then the queue, then the chunk. The first
        // two take their full capacity even at length 0, so the chunk's rows start after both.
        const std::size_t cached = static_cast<std::size_t>(config.spkcacheLen + config.fifoLen);
        ASSERT_EQ(output.predictions.size(), (cached + melFrames / 8) * 4);
        ASSERT_EQ(output.chunkEmbeddings.size(), melFrames / 8 * 512);
        for (std::size_t frame = 0; frame < melFrames / 8; ++frame) {
            for (std::size_t speaker = 0; speaker < 4; ++speaker) {
                // The planted values come back as probabilities: 3 gives about 0.953 and -3 about
                // 0.047. A shifted row or swapped column would put one in the place of the other.
                EXPECT_FLOAT_EQ(output.predictions[(cached + frame) * 4 + speaker],
                                sigmoid(speaker == frame % 4 ? 3.0f : -3.0f));
            }
        }
    }
}

// The meeting diarizer's bundle passes the export's 80 ms predictions through as "speaker_preds" and gives
// each row to its eight 10 ms frames in "speaker_preds_10ms".
TEST_F(StreamingDiarizerOnnxExportTest, TheNemotronBundleSpreadsThe80MsPredictionsOverTheir10MsFrames) {
    using Export = Nemotron3DiarizationExport;
    Nemotron3ExportBackend::registerOnce();
    const Nemotron3Config& config = Nemotron3Config::offline();
    // The export's description is written for the preset the meeting diarizer runs.
    EXPECT_EQ(static_cast<std::size_t>(config.chunkEncFrames()), Export::chunkEncoderFrames);
    EXPECT_EQ(static_cast<std::size_t>(config.packedFrames()), Export::totalFrames);
    EXPECT_EQ(std::string(config.hubSubdirectory()) + "/" + config.modelFileName, Export::offlineBundle);

    const fs::path path =
        bundle("Nemotron3Diarizer_offline.mlmodelc", Export::bundleManifest(graphBytes("nemotron3.onnx")),
               Export::graphFile, "nemotron3.onnx");
    const Nemotron3Models models(config, platform::Model::load(path, onCpu()), std::vector<float>(512, 0.0f),
                                 std::nullopt, 0);
    std::vector<float> chunk(Export::chunkEncoderFrames * 8 * 128, 0.0f);
    for (std::size_t frame = 0; frame < Export::chunkEncoderFrames; ++frame) {
        // Raises one speaker per encoder frame, in turn, and leaves the others at 0. Frame 3
        // raises speaker 3, which the checks at the end look up.
        chunk[frame * 8 * 128 + frame % Export::speakers] = 4.0f;
    }
    // A state fresh from the configuration, with no earlier chunk run through it.
    const Nemotron3StreamingState state(config);
    const auto output =
        models.run(chunk, static_cast<std::int64_t>(Export::chunkEncoderFrames * 8), state, config);

    // The row count covers the cache, the queue and the chunk together, although no chunk came
    // before this one.
    ASSERT_EQ(output.predictions.size(), Export::totalFrames * Export::speakers);
    ASSERT_EQ(output.highResPredictions.size(), Export::totalFrames * Export::upsampling * Export::speakers);
    for (std::size_t frame = 0; frame < Export::totalFrames; ++frame) {
        for (std::size_t fine = 0; fine < Export::upsampling; ++fine) {
            for (std::size_t speaker = 0; speaker < Export::speakers; ++speaker) {
                // Exact equality holds because the values are repeated and not computed again.
                // With eight fine frames to a row, fine frame 5 of row 2 is row 2 * 8 + 5 = 21 of
                // the high resolution output and must equal row 2 of the other. The assertion
                // stops at the first difference.
                ASSERT_EQ(output.highResPredictions[((frame * Export::upsampling) + fine) * Export::speakers +
                                                    speaker],
                          output.predictions[frame * Export::speakers + speaker]);
            }
        }
    }
    // The chunk's own rows come after those of the cache and the queue.
    const std::size_t first = Export::spkcacheFrames + Export::fifoFrames;
    EXPECT_FLOAT_EQ(output.predictions[(first + 3) * Export::speakers + 3], sigmoid(4.0f));
    // Speaker 2 was left at 0 in frame 3, and the sigmoid of 0 is 0.5.
    EXPECT_FLOAT_EQ(output.predictions[(first + 3) * Export::speakers + 2], 0.5f);
    ASSERT_EQ(output.chunkEmbeddings.size(), Export::chunkEncoderFrames * 512);
}

// The conversation's two speakers as the reference of the error rate.
std::vector<DERSpeakerSegment> reference(const tamsel::testing::EspeakConversation& conversation) {
    std::vector<DERSpeakerSegment> segments;
    for (const auto& turn : conversation.turns) {
        // The names need not match the "slot" names of the hypotheses, since the scoring finds for
        // itself which hypothesis speaker stands for which reference speaker.
        segments.push_back({"speaker" + std::to_string(turn.speaker), turn.startSeconds, turn.endSeconds});
    }
    return segments;
}

// Fetches the entry's `required` names into the user's models folder; false, having said so, when the hub
// does not serve its repository here.
bool fetched(const LinuxModelEntry& entry, const std::set<std::string>& required) {
    tamsel::testing::ScopedEnvironment environment;
    for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL"}) {
        // Done before the download, so that a registry address set on this machine has no say in
        // where the models come from.
        environment.unset(name);
    }
    try {
        LinuxModelDownloader::download(entry, MLModelConfigurationUtils::defaultModelsDirectory(), required,
                                       DownloadConfig::defaultConfig(), nullptr, std::nullopt, {});
        return true;
    } catch (...) {
        // Only an unreachable hub becomes a skip. Other errors are thrown again, so a broken entry
        // or a failed write fails the test and does not pass for a missing network.
        if (!tamsel::testing::hubUnreachable(std::current_exception())) {
            throw;
        }
        // The copy into a string gives printf a terminated text, and it lives until the call
        // returns.
        std::printf("skipped: %s is not reachable from this machine\n",
                    std::string(entry.repository).c_str());
        return false;
    }
}

class StreamingDiarizerHubTest : public ::testing::Test {
protected:
    // The member initializer of mirrors_ runs before this body, so it holds the setting from
    // before the mirroring is turned off. The destructor puts that setting back, also after a skip
    // or a failed assertion.
    StreamingDiarizerHubTest() { AppLogger::setMirrorsToConsole(false); }
    ~StreamingDiarizerHubTest() override { AppLogger::setMirrorsToConsole(mirrors_); }

    tamsel::testing::TemporaryDirectory folder_;
    bool mirrors_ = AppLogger::mirrorsToConsole();
};

// With the real network: the streaming Sortformer diarizer labels the two voices of the conversation with
// a diarization error rate of at most 20% (0.25 s collar on each side of every boundary).
TEST_F(StreamingDiarizerHubTest, TheStreamingSortformerLabelsTheConversationsTwoVoices) {
    const std::string name = Variant(Variant::highContextV2).fileName();
    // Fetching comes first, so a machine without the hub skips before any speech is made.
    if (!fetched(SortformerStreamingExport::entry(), {name})) {
        GTEST_SKIP();
    }
    const auto conversation = tamsel::testing::EspeakConversation::make(folder_.path());
    ASSERT_FALSE(conversation.turns.empty()) << "espeak-ng and sox made no speech";
    // Must be the configuration of the variant whose file was fetched above, as the model is
    // loaded with it.
    const SortformerConfig config = SortformerConfig::highContextV2();
    SortformerDiarizer diarizer(config);
    // Starts from the same models folder that fetched() downloads into.
    const fs::path bundle = MLModelConfigurationUtils::defaultModelsDirectory() / "sortformer" / name;
    diarizer.initialize(SortformerModels(config, platform::Model::load(bundle, onCpu()), 0));
    const auto timeline =
        diarizer.processComplete(conversation.samples, std::nullopt, std::nullopt, true, {});
    std::vector<DERSpeakerSegment> hypothesis;
    for (const auto& [slot, speaker] : timeline->speakers()) {
        // Segments that the timeline has not finalized are left out, so their speech would count
        // as missed.
        for (const auto& segment : speaker->finalizedSegments()) {
            hypothesis.push_back({"slot" + std::to_string(slot), segment.startTime(), segment.endTime()});
        }
    }
    // Scores on a grid of 0.01 s. The collar is given as its full width, so 0.5 means 0.25 s on
    // each side of a boundary.
    const DERResult result = DiarizationDER::compute(reference(conversation), hypothesis, 0.01, 0.5);
    // Printed before the check, so the parts of the error can be read whether the test passes or
    // fails.
    std::printf("streaming Sortformer DER %.1f%% (miss %.1f s, false alarm %.1f s, confusion %.1f s)\n",
                100 * result.der, result.miss, result.falseAlarm, result.confusion);
    // The rate is a fraction of the reference speech: with 60 s of it, misses, false alarms and
    // confusion may add up to 12 s.
    EXPECT_LE(result.der, 0.20);
}

// With the real network: the meeting diarizer does the same.
TEST_F(StreamingDiarizerHubTest, TheMeetingDiarizerLabelsTheConversationsTwoVoices) {
    using Export = Nemotron3DiarizationExport;
    // Two names are required here: the model bundle and the silence embedding stored as a file of
    // its own.
    if (!fetched(Export::entry(), {std::string(Export::offlineBundle),
                                   std::string(ModelNames::Nemotron3::silenceEmbeddingFile)})) {
        GTEST_SKIP();
    }
    const auto conversation = tamsel::testing::EspeakConversation::make(folder_.path());
    ASSERT_FALSE(conversation.turns.empty()) << "espeak-ng and sox made no speech";
    const Nemotron3Config& config = Nemotron3Config::offline();
    // The loader gets the folder and not the bundle's path. The wiring test above checks that this
    // subdirectory and the configuration's model file name together give the bundle name fetched
    // here.
    Nemotron3Diarizer diarizer(config,
                               Nemotron3Models::load(config,
                                                     MLModelConfigurationUtils::defaultModelsDirectory() /
                                                         "nemotron-3-diarization" / config.hubSubdirectory(),
                                                     platform::ComputeUnits::cpuOnly));
    const auto result = diarizer.processComplete(conversation.samples);
    std::vector<DERSpeakerSegment> hypothesis;
    // The diarizer returns probabilities per frame, which have to be turned into segments before
    // they can be scored, unlike the Sortformer timeline, which already holds segments.
    for (const auto& segment :
         Nemotron3Diarizer::segments(result.probabilities, result.frameCount, 8, 0.5f, 0.01f, 0.2f)) {
        hypothesis.push_back(
            {"slot" + std::to_string(segment.speakerIndex), segment.startSeconds, segment.endSeconds});
    }
    const DERResult der = DiarizationDER::compute(reference(conversation), hypothesis, 0.01, 0.5);
    std::printf("meeting diarizer DER %.1f%% (miss %.1f s, false alarm %.1f s, confusion %.1f s)\n",
                100 * der.der, der.miss, der.falseAlarm, der.confusion);
    // The same limit, step and collar as for Sortformer, so the two printed rates can be compared.
    EXPECT_LE(der.der, 0.20);
}

} // namespace
} // namespace sonqua
