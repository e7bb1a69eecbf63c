/*
 * Runs the spotter on scripted models whose output for a given signal is known, so that the
 * expected log-probabilities can be built row by row and compared. The first fixture covers frame
 * trimming, model layouts, the stitching of long audio, detection and the debug log. The scripted
 * models also record the lengths they are given, which the tests read back after a run. The second
 * fixture loads bundles with missing or misshapen outputs on fake backends and checks the error
 * message each one causes.
 */
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using Matrix = CtcKeywordSpotter::Matrix;
using Head = tamsel::testing::ScriptedCtcModels::Head;
using Options = tamsel::testing::ScriptedCtcModels::Options;
using platform::MultiArrayDataType;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedCtcModels;

constexpr std::size_t frameSamples = ScriptedCtcModels::samplesPerFrame;

// The expected rows pass through the same applyLogSoftmax as the actual ones, so these tests pin
// which frame lands in which row and how rows are merged, not the softmax formula.
class CtcKeywordSpotterTest : public ::testing::Test {
protected:
    // The blank id comes from the same scripted models, so that the spotter and the expected rows
    // agree on which class is the blank.
    static CtcKeywordSpotter spotterOn(const ScriptedCtcModels& models) {
        return CtcKeywordSpotter(tamsel::testing::ctcModels(models), models.blankId());
    }

    // The log-probabilities the spotter makes of a frame whose best class is `classId`.
    static std::vector<float> expectedRow(const ScriptedCtcModels& models, int classId) {
        // The function works on a whole matrix: one frame goes in as a matrix of one row, and row
        // 0 comes back.
        return CtcKeywordSpotter::applyLogSoftmax({models.logits(classId)}, models.blankId(), 1.0f, 0.0f)[0];
    }

    static void expectRowsNear(const Matrix& actual, const Matrix& expected) {
        // The size checks are ASSERTs because the loops below index both matrices by the actual
        // sizes. A failed one leaves this helper only; the calling test goes on.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t t = 0; t < actual.size(); ++t) {
            ASSERT_EQ(actual[t].size(), expected[t].size()) << t;
            for (std::size_t c = 0; c < actual[t].size(); ++c) {
                EXPECT_NEAR(actual[t][c], expected[t][c], 1e-5f) << "frame " << t << " class " << c;
            }
        }
    }
};

TEST_F(CtcKeywordSpotterTest, OneWindowIsTrimmedToTheFramesOfItsSamples) {
    ScriptedCtcModels models;
    const CtcKeywordSpotter spotter = spotterOn(models);
    // 100000 samples: the model computes 188 frames and 79 of them cover the audio.
    const std::vector<float> samples = models.signal({0, 1, 4, 2}, 100000);
    const auto result = spotter.computeWithStagedModels(samples);
    // The 188 frames of a full window span 240000 samples, 1276.60 each. 100000 / 1276.60 is
    // 78.33, and a frame begun counts, which makes 79.
    EXPECT_EQ(result.totalFrames, 79);
    EXPECT_EQ(result.audioSamplesUsed, 100000);
    // The duration divides the audio by the 79 frames kept, about 0.0791 s each, not by the 188
    // computed.
    EXPECT_DOUBLE_EQ(result.frameDuration, 100000.0 / 79 / 16000);
    // Frames 4 to 78 lie past the four signalled classes and are silent, so every row starts as
    // the blank and the first four are replaced.
    Matrix expected(79, expectedRow(models, models.blankId()));
    expected[0] = expectedRow(models, 0);
    expected[1] = expectedRow(models, 1);
    expected[2] = expectedRow(models, 4);
    expected[3] = expectedRow(models, 2);
    expectRowsNear(result.logProbs, expected);
    // Single entries show that each stage ran once. The mel model is told the real 100000 samples,
    // not the 240000 of a full window.
    EXPECT_EQ(models.audioLengths(), std::vector<std::int64_t>{100000});
    EXPECT_EQ(models.melLengths(), std::vector<std::int64_t>{79});
    EXPECT_EQ(models.encoderFlags(), std::vector<double>{1.0});
}

TEST_F(CtcKeywordSpotterTest, EveryModelLayoutGivesTheSameMatrix) {
    // layouts[0] keeps the defaults; the others depart from them in the head, the features, the
    // audio input or the length output, and none of that may reach the result.
    std::vector<Options> layouts(6);
    layouts[1].head = Head::both;
    layouts[2].classMajorHead = true;
    layouts[3].rank4Features = true;
    layouts[4].flatAudio = true;
    layouts[4].audioType = MultiArrayDataType::float16;
    layouts[5].melLengthOutput = false;
    for (const Options& options : layouts) {
        ScriptedCtcModels models(options);
        const auto result = spotterOn(models).computeWithStagedModels(models.signal({3, 1}, 5000));
        // 5000 samples are 3.92 frames, so four rows remain: the two classes of the signal and two
        // silent ones, class 5.
        expectRowsNear(result.logProbs, {expectedRow(models, 3), expectedRow(models, 1),
                                         expectedRow(models, 5), expectedRow(models, 5)});
    }
}

TEST_F(CtcKeywordSpotterTest, TheMelLengthComesFromTheModelUnlessTheFeaturesHaveRankFour) {
    struct Case {
        bool rank4Features;
        bool melLengthOutput;
        std::int64_t melLength;
    };
    // 5000 samples are 4 frames of 1280; without the output the last dimension, all 188 frames.
    for (const Case& c : {Case{false, true, 4}, Case{false, false, 188}, Case{true, true, 188}}) {
        Options options;
        options.rank4Features = c.rank4Features;
        options.melLengthOutput = c.melLengthOutput;
        // New models for each case, so that the recorded lengths hold this case's single value.
        ScriptedCtcModels models(options);
        spotterOn(models).computeWithStagedModels(std::vector<float>(5000, 0.0f));
        EXPECT_EQ(models.melLengths(), std::vector<std::int64_t>{c.melLength});
    }
}

TEST_F(CtcKeywordSpotterTest, APostSoftmaxHeadGoesThroughTheLogSoftmaxToo) {
    Options options;
    options.head = Head::postSoftmax;
    ScriptedCtcModels models(options);
    // 1280 samples: the frame of class 2 and a silent one.
    const auto result = spotterOn(models).computeWithStagedModels(models.signal({2}));
    // Rebuilds what the softmax head delivers for a frame: the exponentials of its logits divided
    // by their sum.
    const auto probabilities = [&](int classId) {
        std::vector<float> row = models.logits(classId);
        float sum = 0;
        for (const float value : row) {
            sum += std::exp(value);
        }
        for (float& value : row) {
            value = std::exp(value) / sum;
        }
        return row;
    };
    // The head's probabilities are normalised again as if they were logits, so a row is not their
    // plain logarithm. With two classes at 0.9 and 0.1 the first becomes e^0.9 / (e^0.9 + e^0.1) =
    // 0.69, whose logarithm is -0.37, while that of 0.9 is -0.11.
    expectRowsNear(result.logProbs,
                   CtcKeywordSpotter::applyLogSoftmax({probabilities(2), probabilities(models.blankId())},
                                                      models.blankId(), 1, 0));
}

// The upper edge of the single-window path: 240000 samples reach the model in one call, while the
// 240001 of the next test take two. An empty vocabulary does not keep the frames from being
// computed.
TEST_F(CtcKeywordSpotterTest, ExactlyOneWindowOfSamplesIsOneWindow) {
    ScriptedCtcModels models;
    const auto result = spotterOn(models).spotKeywordsWithLogProbs(
        std::vector<float>(240000, 0.0f), tamsel::testing::vocabularyOf({}), std::nullopt);
    EXPECT_EQ(models.audioLengths(), std::vector<std::int64_t>{240000});
    EXPECT_EQ(result.totalFrames, 188);
    EXPECT_DOUBLE_EQ(result.frameDuration, 240000.0 / 188 / 16000);
}

TEST_F(CtcKeywordSpotterTest, LongAudioIsStitchedFromOverlappingWindows) {
    ScriptedCtcModels models;
    const CtcKeywordSpotter spotter = spotterOn(models);
    // Frame classes cycle, so that each window row is known: window 2 starts at 208000 samples,
    // inside signal frame 162, and its row i reads signal frame 162 + i.
    std::vector<int> classes(187);
    // Classes 0 to 4 leave out the blank, 5, and make neighbouring frames differ, so rows averaged
    // one place off would show.
    for (std::size_t f = 0; f < classes.size(); ++f) {
        classes[f] = static_cast<int>(f % 5);
    }
    const std::vector<float> samples = models.signal(classes, 240001);
    const auto result = spotter.computeLogProbsChunked(samples);
    // The second window starts 32000 samples, 2 s, before the end of the first: 240000 - 32000 =
    // 208000, which leaves 32001 samples.
    EXPECT_EQ(models.audioLengths(), (std::vector<std::int64_t>{240000, 32001}));
    // 188 frames of the first window; 25 overlap frames (2 s of 0.0798 s frames) average with the
    // second window's first 25 of 26 rows, and its last row is appended.
    ASSERT_EQ(result.totalFrames, 189);
    EXPECT_EQ(result.audioSamplesUsed, 240001);
    // The first window's frame duration stands for the whole result; it is not worked out anew
    // from 240001 samples and 189 frames.
    EXPECT_DOUBLE_EQ(result.frameDuration, 240000.0 / 188 / 16000);
    // The signal has classes for frames 0 to 186; frame 187, the last row of either window, is
    // silent.
    const auto windowRow = [&](std::size_t signalFrame) {
        return expectedRow(models, signalFrame < classes.size() ? classes[signalFrame] : models.blankId());
    };
    Matrix expected;
    for (std::size_t t = 0; t < 188; ++t) {
        expected.push_back(windowRow(t));
    }
    // The overlap begins at row 188 - 25 = 163. There, signal frame 163 (class 3) is averaged with
    // the second window's row 0, which reads frame 162 (class 2); the two sides stay one frame
    // apart throughout.
    for (std::size_t i = 0; i < 25; ++i) {
        std::vector<float>& row = expected[163 + i];
        const std::vector<float> next = windowRow(162 + i);
        for (std::size_t c = 0; c < row.size(); ++c) {
            row[c] = CtcKeywordSpotter::averageLogProbs(row[c], next[c]);
        }
    }
    expected.push_back(windowRow(162 + 25));
    expectRowsNear(result.logProbs, expected);
}

TEST_F(CtcKeywordSpotterTest, SpottingAudioFindsTheTermsSpokenInIt) {
    ScriptedCtcModels models;
    const CtcKeywordSpotter spotter = spotterOn(models);
    // The term brings its own token ids, 1 and 2, which the signal below speaks in frames 2 and 3.
    const CustomVocabularyTerm term("Tamsel", std::nullopt, std::nullopt, std::nullopt,
                                    std::vector<int>{1, 2});
    const auto vocabulary = tamsel::testing::vocabularyOf({term});
    const auto result =
        spotter.spotKeywordsWithLogProbs(models.signal({5, 5, 1, 2, 5}, 16000), vocabulary, std::nullopt);
    // 16000 / 1276.60 is 12.53, hence 13 frames; those after the five signalled ones are silent.
    EXPECT_EQ(result.totalFrames, 13);
    ASSERT_EQ(result.detections.size(), 1u);
    EXPECT_EQ(result.detections[0].startFrame, 2);
    // The end is exclusive: the term fills frames 2 and 3. Its start time is 2 frames of 1/13 s,
    // about 0.154 s.
    EXPECT_EQ(result.detections[0].endFrame, 4);
    EXPECT_DOUBLE_EQ(result.detections[0].startTime, 2 * result.frameDuration);
    // The score expected of this two-token term is the log-probability of a single peak, not a sum
    // over both tokens.
    EXPECT_NEAR(result.detections[0].score, expectedRow(models, 1)[1], 1e-5f);

    // No audio: no model runs.
    EXPECT_EQ(spotter.spotKeywordsWithLogProbs({}, vocabulary, std::nullopt),
              CtcKeywordSpotter::SpotKeywordsResult{});
    // The one call counted is that of the first search above.
    EXPECT_EQ(models.melCalls(), 1u);
}

TEST_F(CtcKeywordSpotterTest, DiagnosticLinesOnlyInDebugMode) {
    ScriptedCtcModels models;
    CtcKeywordSpotter spotter = spotterOn(models);
    // A constant signal makes the logged peak, mean and middle samples predictable.
    const std::vector<float> samples(100000, 0.5f);
    {
        tamsel::testing::RecognizerLog log("CtcKeywordSpotter");
        spotter.computeWithStagedModels(samples);
        EXPECT_TRUE(log.messages().empty());
    }
    tamsel::testing::RecognizerLog log("CtcKeywordSpotter");
    spotter.setDebugMode(true);
    spotter.computeWithStagedModels(samples);
    // The whole list is compared in order, so a debug line added, dropped or moved has to be
    // changed here too.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "  Audio input: count=100000/240000, abs_max=0.5000, mean=0.500000",
                                  "  mid_5=[0.5000, 0.5000, 0.5000, 0.5000, 0.5000]",
                                  "Mel features shape: [1, 1, 188], mel_length: 79",
                                  "CTC outputs available: ctc_head_raw_output=true, ctc_head_output=false",
                                  "CTC raw output shape: [1, 188, 6]",
                                  "Using output: ctc_head_raw_output (raw logits)",
                                  "[DEBUG] Trimming CTC frames:",
                                  "[DEBUG]   totalFrames=188, sampleCount=100000, maxModelSamples=240000",
                                  "[DEBUG]   samplesPerFrame=1276.60, validFrames=79, clampedFrames=79",
                                  "Log-probs: 79 frames (total: 188), vocab size: 6",
                              }));
}

// Model stages whose outputs the spotter cannot use.
class CtcModelStageFailureTest : public ::testing::Test {
protected:
    using Bundle = tamsel::testing::FakeModelBundle;

    // Declares inputs but no outputs. Each case adds the outputs it wants, and what it leaves out
    // is what the spotter finds missing.
    Bundle melBundle() const {
        return std::move(Bundle()
                             .backend(mel_.name())
                             .input("audio", MultiArrayDataType::float32, {1, 240000})
                             .input("audio_length", MultiArrayDataType::int32, {1}));
    }
    Bundle encoderBundle() const {
        return std::move(Bundle()
                             .backend(encoder_.name())
                             .input("melspectrogram_features", MultiArrayDataType::float32, {1, 1, 4})
                             .input("mel_length", MultiArrayDataType::int32, {1}));
    }
    // Every output the bundles declare is zeros.
    std::string failure(const Bundle& mel, const Bundle& encoder) {
        // An answer is queued for both stages, even in cases that fail before the encoder is
        // reached. All answers are the same empty one, so it does not matter which case uses
        // which.
        mel_.enqueue({});
        encoder_.enqueue({});
        const CtcKeywordSpotter spotter(
            CtcModels{.melSpectrogram =
                          platform::Model::load(mel.writeCompiled(directory_.path(), "MelSpectrogram")),
                      .encoder =
                          platform::Model::load(encoder.writeCompiled(directory_.path(), "AudioEncoder")),
                      .configuration = CtcModels::defaultConfiguration(),
                      .vocabulary = {},
                      .variant = CtcModelVariant::ctc110m},
            2);
        return asrErrorMessage([&] { spotter.computeWithStagedModels(std::vector<float>(100, 0.0f)); });
    }

    // The bundles refer to the backends by name, so the backends live in the fixture and outlast
    // the models that failure() loads.
    tamsel::testing::FakeModelBackend mel_;
    tamsel::testing::FakeModelBackend encoder_;
    tamsel::testing::TemporaryDirectory directory_;
};

TEST_F(CtcModelStageFailureTest, EachUnusableOutputHasItsMessage) {
    const auto features = [](Bundle bundle) {
        return std::move(bundle.output("melspectrogram_features", MultiArrayDataType::float32, {1, 1, 4}));
    };
    // The declared mel_length is zero here as well, yet the missing features are what is reported:
    // they are checked before the length.
    EXPECT_EQ(
        failure(Bundle(melBundle()).output("mel_length", MultiArrayDataType::int32, {1}), encoderBundle()),
        "ASR processing failed: Missing melspectrogram_features from CTC MelSpectrogram model");
    // A mel length of 0.
    EXPECT_EQ(
        failure(features(melBundle()).output("mel_length", MultiArrayDataType::int32, {1}), encoderBundle()),
        "ASR processing failed: Invalid mel_length for CTC encoder input");
    // Without a mel_length output the length falls back to the last feature dimension, 4, so the
    // run gets past the length check and reaches the encoder. Its only output has a name the
    // spotter does not look for.
    EXPECT_EQ(
        failure(features(melBundle()),
                Bundle(encoderBundle()).output("logits", MultiArrayDataType::float32, {1})),
        "ASR processing failed: Missing CTC head output from encoder model (expected ctc_head_raw_output or "
        "ctc_head_output)");
    EXPECT_EQ(
        failure(features(melBundle()),
                Bundle(encoderBundle()).output("ctc_head_raw_output", MultiArrayDataType::float32, {1, 2})),
        "ASR processing failed: Unexpected CTC output rank: [1, 2]");
    // The post-softmax head is read when the raw one is absent.
    EXPECT_EQ(failure(features(melBundle()),
                      Bundle(encoderBundle()).output("ctc_head_output", MultiArrayDataType::float32, {3})),
              "ASR processing failed: Unexpected CTC output rank: [3]");
}

} // namespace
} // namespace sonqua
