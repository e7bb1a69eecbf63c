/*
 * Tests voice activity detection in two layers. The decision step, which turns per-frame silence
 * probabilities into segments in milliseconds, is run on plain numbers. The full detector is run
 * on scripted models that derive their scores from the sample values and record the chunks they
 * are given, so chunking, padding and overlap can be checked exactly. The last part covers
 * finding, loading, compiling and downloading the model pair, with a loopback hub and an isolated
 * home directory in place of the real ones.
 */
#include "Sonqua/Audio/FsmnVadManager.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Audio/FsmnVadModels.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedVadModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedFsmnModels;
using FsmnSegments = std::vector<FsmnVadSegment>;

// The scores are probabilities of silence, so speech is the low value. The two lie well on either
// side of the 0.2 threshold.
constexpr float fsmnSpeech = 0.1f;
constexpr float fsmnSilence = 0.9f;
const std::string fsmnRepo = "Ravensk/fsmn-vad-coreml";

// Per-frame silence: runs of (frames, value).
std::vector<float> fsmnFrames(std::initializer_list<std::pair<std::size_t, float>> runs) {
    std::vector<float> frames;
    for (const auto& [count, value] : runs) {
        frames.insert(frames.end(), count, value);
    }
    return frames;
}

TEST(FsmnVadDecisionTest, SilenceProbabilitiesBecomeSegments) {
    struct Case {
        const char* what;
        std::vector<float> silence;
        FsmnSegments expected;
    };
    // One frame is 10 ms. A segment opens at the frame that brings the window to 15 speech frames
    // and starts 35 frames earlier, but not before 0: speech from frame 100 opens at 114 and
    // starts at 79, or 790 ms. It ends 70 frames before the 80th silent one: 183 − 70 = 113, or
    // 1130 ms. After a 60 s cut at frame 6000 the next segment opens at 6001 and starts at 5966,
    // hence 59660.
    const Case cases[] = {
        {"empty", {}, {}},
        {"silence throughout", fsmnFrames({{500, fsmnSilence}}), {}},
        {"a speech frame is at most 0.2", fsmnFrames({{500, 0.21f}}), {}},
        // The window first holds 15 speech frames at frame 14; it stays speech through frame 103
        // (16 speech frames) and turns silent at 104 (15); the 80th silent frame is 183.
        {"speech from frame 0", fsmnFrames({{100, 0.2f}, {300, fsmnSilence}}), {{0, 1130}}},
        {"14 speech frames open nothing", fsmnFrames({{14, fsmnSpeech}, {300, fsmnSilence}}), {}},
        // 15 open a segment but do not keep it speech, while 15 turn a silent window back to
        // speech: the window flips until frame 0 leaves it at frame 20, so the silent run that ends
        // the segment starts at frame 19.
        {"15 open a segment", fsmnFrames({{15, fsmnSpeech}, {300, fsmnSilence}}), {{0, 280}}},
        {"the start looks back 35 frames",
         fsmnFrames({{100, fsmnSilence}, {100, fsmnSpeech}, {300, fsmnSilence}}),
         {{790, 2130}}},
        {"speech to the end", fsmnFrames({{50, fsmnSilence}, {100, fsmnSpeech}}), {{290, 1500}}},
        {"60 s at most, the next opening 35 frames back",
         fsmnFrames({{15000, fsmnSpeech}}),
         {{0, 60000}, {59660, 119660}, {119320, 150000}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FsmnVadManager::decide(c.silence), c.expected) << c.what;
    }
}

class FsmnVadTest : public ::testing::Test {
protected:
    // The test keeps the scripted models, so it can ask them afterwards what the manager fed them.
    static FsmnVadManager manager(const ScriptedFsmnModels& models) {
        return FsmnVadManager(FsmnVadModels::load(models.folder()));
    }
};

TEST_F(FsmnVadTest, DetectionScoresTheAudioThroughBothModels) {
    ScriptedFsmnModels models;
    FsmnVadManager detector = manager(models);
    // Empty audio returns before either model runs, as the empty list of chunks shows.
    EXPECT_TRUE(detector.detect(std::vector<float>{}).empty());
    EXPECT_TRUE(models.chunkLengths().empty());
    const std::vector<float> audio =
        ScriptedFsmnModels::signal(fsmnFrames({{100, fsmnSilence}, {100, fsmnSpeech}, {300, fsmnSilence}}));
    EXPECT_EQ(detector.detect(audio), (FsmnSegments{{790, 2130}}));
    // The 500 feature frames reach the scorer padded to 512. The segment still ends at 2130 ms, so
    // the padding does not count as audio.
    EXPECT_EQ(models.scorerFrames(), std::vector<std::size_t>{512});
    EXPECT_EQ(detector.models().preprocessor->configuration().computeUnits, platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(detector.models().scorer->configuration().computeUnits,
              platform::ComputeUnits::cpuAndNeuralEngine);

    // Under one frame: no feature frames, no segments.
    EXPECT_TRUE(detector.detect(std::vector<float>(100, fsmnSpeech)).empty());

    tamsel::testing::TemporaryDirectory folder;
    // Normalising is off because the scripted models read the sample values as scores: dividing by
    // the peak of 0.9 would shift them all.
    const std::vector<std::uint8_t> wav = AudioWAV::data(audio, 16000, false);
    tamsel::testing::writeFile(folder.path() / "speech.wav", std::string(wav.begin(), wav.end()));
    EXPECT_EQ(detector.detect(folder.path() / "speech.wav"), (FsmnSegments{{790, 2130}}));
}

TEST_F(FsmnVadTest, LongAudioIsScoredInOverlappingChunks) {
    ScriptedFsmnModels models;
    FsmnVadManager detector = manager(models);
    // 3052 frames in the first chunk, 100 more after it; speech throughout, the second chunk's frames
    // marked by a different speech value.
    std::vector<float> frames = fsmnFrames({{3052, fsmnSpeech}, {100, 0.05f}});
    const std::vector<float> audio = ScriptedFsmnModels::signal(frames);
    const FsmnSegments found = detector.detect(audio);
    // A full chunk is 488320 samples, or 3052 frames of 160. The next begins at (3052 − 2) × 160 =
    // 488000 and takes whatever is left.
    EXPECT_EQ(models.chunkLengths(), (std::vector<std::size_t>{488320, audio.size() - 488000}));
    // The second chunk starts two frames before the first one's end.
    EXPECT_FLOAT_EQ(models.chunkFirstSamples()[1], fsmnSpeech);
    // 3052 frames are padded to 6 × 512 = 3072, and the 102 of the second chunk to 512.
    EXPECT_EQ(models.scorerFrames(), (std::vector<std::size_t>{3072, 512}));
    // Its first two probabilities repeat frames already taken: 3152 frames in all, to the end.
    EXPECT_EQ(found, (FsmnSegments{{0, 31520}}));
}

TEST_F(FsmnVadTest, AChunkThatDoesNotAdvanceEndsTheScan) {
    // A chunk advances the scan by its frame count less the overlap of two. With one or two frames
    // that is zero or less, and without a stop the same audio would be scored forever. The result
    // is empty because so few frames cannot reach the 15 that open a segment.
    for (const std::size_t frames : {1u, 2u}) {
        ScriptedFsmnModels models(ScriptedFsmnModels::Options{.maxFrames = frames});
        FsmnVadManager detector = manager(models);
        EXPECT_TRUE(detector.detect(std::vector<float>(600000, fsmnSpeech)).empty());
        EXPECT_EQ(models.chunkLengths().size(), 1u) << frames;
    }
    // Three frames: the next start is 160, and the scan goes on.
    ScriptedFsmnModels models(ScriptedFsmnModels::Options{.maxFrames = 3});
    FsmnVadManager detector = manager(models);
    // From sample 160 on, 488640 samples remain, which is still more than a full chunk, so the
    // second chunk has the full length too.
    detector.detect(std::vector<float>(488320 + 160 * 3, fsmnSpeech));
    ASSERT_GE(models.chunkLengths().size(), 2u);
    EXPECT_EQ(models.chunkLengths()[1], 488320u);
}

TEST_F(FsmnVadTest, MissingModelsAndOutputs) {
    tamsel::testing::TemporaryDirectory empty;
    ScriptedFsmnModels models;
    struct Case {
        std::vector<std::string> removed;
        std::string message;
    };
    const Case cases[] = {
        {{"FsmnVadPreprocessor.mlmodelc"}, "FSMN-VAD model not found: FsmnVadPreprocessor"},
        {{"FsmnVad.mlmodelc"}, "FSMN-VAD model not found: FsmnVad"},
    };
    for (const Case& c : cases) {
        // Each case removes a model from its own copy; the original folder must stay whole for the
        // check after the loop.
        tamsel::testing::TemporaryDirectory copy;
        fs::copy(models.folder(), copy.path(), fs::copy_options::recursive);
        for (const std::string& name : c.removed) {
            fs::remove_all(copy.path() / name);
        }
        // One missing model is enough for the pair to count as absent.
        EXPECT_FALSE(FsmnVadModels::modelsExist(copy.path()));
        try {
            FsmnVadModels::load(copy.path());
            FAIL() << c.message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            EXPECT_EQ(error.message(), c.message);
            // The message holds the bare reason, while what() puts the error case in front of it.
            EXPECT_EQ(std::string(error.what()), "ASR processing failed: " + c.message);
        }
    }
    EXPECT_TRUE(FsmnVadModels::modelsExist(models.folder()));
    EXPECT_FALSE(FsmnVadModels::modelsExist(empty.path()));

    struct OutputCase {
        ScriptedFsmnModels::Options options;
        std::string message;
    };
    const OutputCase outputs[] = {
        {{.featuresOutput = "feature"}, "FSMN-VAD preprocessor produced no `features`"},
        {{.scoresOutput = "score"}, "FSMN-VAD scorer produced no `scores`"},
    };
    // A model with a misnamed output loads without complaint. The mismatch comes to light only
    // when detection asks for the output, so the manager is built outside the try block.
    for (const OutputCase& c : outputs) {
        ScriptedFsmnModels renamed(c.options);
        FsmnVadManager detector = manager(renamed);
        try {
            detector.detect(ScriptedFsmnModels::signal(fsmnFrames({{50, fsmnSpeech}})));
            FAIL() << c.message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
    }
}

TEST_F(FsmnVadTest, APackageIsCompiledBeforeItLoads) {
    ScriptedFsmnModels models(ScriptedFsmnModels::Options{.preprocessorAsPackage = true});
    // modelsExist accepts only the compiled form, while load also takes a package. A false answer
    // therefore does not mean that loading would fail.
    EXPECT_FALSE(FsmnVadModels::modelsExist(models.folder()));
    FsmnVadManager detector = manager(models);
    EXPECT_EQ(detector.detect(ScriptedFsmnModels::signal(fsmnFrames({{100, fsmnSpeech}}))),
              (FsmnSegments{{0, 1000}}));
}

// The pair published on the loopback hub, downloaded into a home of the test's own.
class FsmnVadDownloadTest : public tamsel::testing::HubTest {
protected:
    // The members are already built when this body runs, so the scripted models' folder exists and
    // can be published from.
    FsmnVadDownloadTest() {
        for (const char* bundle : {"FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc"}) {
            hub_.addFolder(fsmnRepo, bundle, models_.folder() / bundle);
        }
    }

    fs::path folder() const { return home_.dataHome() / "Sonqua" / "Models" / "fsmn-vad"; }

    tamsel::testing::IsolatedHome home_;
    ScriptedFsmnModels models_;
};

TEST_F(FsmnVadDownloadTest, TheModelsAreDownloadedOnceUnlessForced) {
    EXPECT_EQ(FsmnVadModels::modelsRootDirectory(), home_.dataHome() / "Sonqua" / "Models");
    EXPECT_EQ(FsmnVadModels::download(false, {}, context()), folder());
    EXPECT_TRUE(FsmnVadModels::modelsExist(folder()));
    EXPECT_EQ(logLines("FsmnVadModels").back(), "Downloading FSMN-VAD models from HuggingFace...");
    // Taken after the first download. An unchanged count later proves that loading models already
    // present sends the hub no request at all, not even to compare versions.
    const std::size_t requests = hub_.requests().size();

    const auto manager = FsmnVadManager::load({}, context());
    EXPECT_EQ(logLines("FsmnVadModels").back(), "Loaded FSMN-VAD models");
    EXPECT_EQ(manager->detect(ScriptedFsmnModels::signal(fsmnFrames({{100, fsmnSpeech}}))),
              (FsmnSegments{{0, 1000}}));
    EXPECT_EQ(hub_.requests().size(), requests);
    const auto lines = logLines("FsmnVadModels");
    // The last line reports the load, so the one about models already present is second to last.
    EXPECT_EQ(lines[lines.size() - 2], "FSMN-VAD models already present at: " + folder().string());

    // Forced: the folder goes, both models present or not, and comes back from the hub.
    tamsel::testing::writeFile(folder() / "stale.bin", "old");
    EXPECT_EQ(FsmnVadModels::download(true, {}, context()), folder());
    EXPECT_FALSE(fs::exists(folder() / "stale.bin"));
    EXPECT_TRUE(FsmnVadModels::modelsExist(folder()));
    EXPECT_GT(hub_.requests().size(), requests);
    EXPECT_EQ(logLines("FsmnVadModels").back(), "Downloading FSMN-VAD models from HuggingFace...");
    EXPECT_NO_THROW(FsmnVadModels::downloadAndLoad({}, context()));
}

} // namespace
} // namespace sonqua
