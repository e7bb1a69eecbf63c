/*
 * Checks how VocabularyBooster turns audio into log-probabilities per frame, and when rescoring
 * runs the models at all. The tests build a signal whose sample values stand for classes, let the
 * scripted models answer from it, and compare the frames of logProbs with the scripted logits
 * after normalising. Audio is taken in windows of 240000 samples, 15 s at 16 kHz, with 188 frames
 * to a full window; neighbouring windows share 2 s, and the frames they share are averaged as
 * probabilities. Building a booster needs a tokenizer in the cache directory, so the fixture
 * writes one before each test body runs.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Speech/VocabularyBooster.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArrayDataType.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "tests/Sonqua/Vocabulary/SampleTokenizer.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedCtcModelSet.h"
#include "tests/Support/ScriptedCtcModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using platform::MultiArrayDataType;
using testing::ScriptedCtcModels;

// The booster's own model shapes: 16-bit audio, rank-4 features, a class-major 16-bit head whose rows
// are padded, so that a read which ignores the strides fails.
ScriptedCtcModels::Options boosterModelOptions(MultiArrayDataType head = MultiArrayDataType::float16) {
    // Only the head type is a parameter; a test that needs another form overwrites the remaining
    // fields on the returned options before it builds its models.
    ScriptedCtcModels::Options options;
    options.audioType = MultiArrayDataType::float16;
    options.rank4Features = true;
    options.classMajorHead = true;
    options.headType = head;
    return options;
}

class VocabularyBoosterTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the isolated home is already in place when
    // the cache directory is looked up and the tokenizer written. Without that file the booster's
    // constructor throws.
    VocabularyBoosterTest() {
        testing::writeTokenizer(sonqua::CtcModels::defaultCacheDirectory(sonqua::CtcModelVariant::ctc110m),
                                testing::sampleTokenizerJSON());
    }

    // Builds a new booster on each call, over the same scripted models, so the calls and lengths
    // that `models` records add up across boosters within one test.
    VocabularyBooster booster(const ScriptedCtcModels& models) const {
        return VocabularyBooster({VocabularyEntry{.id = {}, .term = "hello", .spoken = std::string("hallo")}},
                                 testing::ctcModels(models));
    }

    // The log-probabilities of a frame whose best class is `classId`.
    std::vector<float> frame(const ScriptedCtcModels& models, int classId) const {
        // A log-softmax: each logit less the log of the summed exponentials. Two equal logits of 0
        // give a sum of 2, so both become log(1/2), about -0.693. The sum has to be complete
        // before the first value is overwritten, hence the two loops.
        std::vector<float> logits = models.logits(classId);
        float sum = 0;
        for (float value : logits) {
            sum += std::exp(value);
        }
        for (float& value : logits) {
            value -= std::log(sum);
        }
        return logits;
    }

    testing::IsolatedHome home_;
};

void expectFrame(const std::vector<float>& actual, const std::vector<float>& expected,
                 const std::string& where) {
    // The size check guards the indexing of `expected` below. A fatal assertion in a helper
    // returns from the helper only, so the calling test goes on to its next expectation.
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t k = 0; k < actual.size(); ++k) {
        // The tolerance leaves room for float rounding in the normalisation, which the test and
        // the booster work out separately.
        EXPECT_NEAR(actual[k], expected[k], 1e-4) << where << " class " << k;
    }
}

TEST_F(VocabularyBoosterTest, AFullWindowIsOneWindow) {
    const ScriptedCtcModels models(boosterModelOptions());
    // Class 1 in the first frame, class 3 in the last, silence between.
    std::vector<int> classes(ScriptedCtcModels::windowFrames - 1, models.blankId());
    // `classes` holds 187 entries, for frames 0 to 186. The last frame, 187, is written straight
    // into the samples below.
    classes.front() = 1;
    std::vector<float> samples = models.signal(classes, VocabularyBooster::windowSamples);
    // A sample value is its class plus one, so 4 is heard as class 3 and 0 as silence. Filling up
    // to the very end gives the last frame its class even though it is cut off by the window's
    // end.
    std::fill(samples.begin() + 187 * ScriptedCtcModels::samplesPerFrame, samples.end(), 4.0f);
    const auto result = booster(models).logProbs(samples);
    // One entry means one run of the mel model: exactly 240000 samples must not open a second
    // window.
    EXPECT_EQ(models.audioLengths(), (std::vector<std::int64_t>{240000}));
    ASSERT_EQ(result.frames.size(), ScriptedCtcModels::windowFrames);
    // The duration is the window's real length shared among its frames: 15 s / 188 is about 0.0798
    // s.
    EXPECT_DOUBLE_EQ(result.frameDuration, 240000.0 / 188 / 16000);
    expectFrame(result.frames.front(), frame(models, 1), "first frame");
    expectFrame(result.frames[1], frame(models, models.blankId()), "second frame");
    expectFrame(result.frames.back(), frame(models, 3), "last frame");
    // The encoder is told the features' frame count and switched on.
    EXPECT_EQ(models.melLengths(), (std::vector<std::int64_t>{188}));
    EXPECT_EQ(models.encoderFlags(), (std::vector<double>{1.0}));
}

TEST_F(VocabularyBoosterTest, ASecondWindowIsMergedOverTheirSharedTwoSeconds) {
    const ScriptedCtcModels models(boosterModelOptions());
    // Every frame of the first window hears class 0; every frame of the second one class 2: the
    // second window's frames start half a frame off the first one's.
    std::vector<float> samples(240001, 0.0f);
    // The value 1 stands for class 0. Only the samples at frame starts are set, and the rest stay
    // 0.
    for (std::size_t i = 0; i < 240000; i += ScriptedCtcModels::samplesPerFrame) {
        samples[i] = 1.0f;
    }
    // The second window starts 2 s before the first one ends, at 240000 - 32000 = 208000. Because
    // its frame starts fall between those of the first window, the two classes can be written into
    // the shared stretch without overwriting each other.
    for (std::size_t i = 208000; i < samples.size(); i += ScriptedCtcModels::samplesPerFrame) {
        samples[i] = 3.0f;
    }
    const auto result = booster(models).logProbs(samples);
    // A single sample beyond the full window is enough for a second run, which gets 240001 -
    // 208000 = 32001 samples.
    EXPECT_EQ(models.audioLengths(), (std::vector<std::int64_t>{240000, 32001}));
    // 2 s are 25 frames of the first window; the second carries audio in 26.
    ASSERT_EQ(result.frames.size(), 188u + 1u);
    const std::vector<float> first = frame(models, 0);
    const std::vector<float> second = frame(models, 2);
    std::vector<float> merged(first.size());
    for (std::size_t k = 0; k < first.size(); ++k) {
        // The mean is taken over probabilities, not over their logs: 0.2 and 0.6 merge to
        // log(0.4), whereas averaging the logs would give log(0.346).
        merged[k] = std::log((std::exp(first[k]) + std::exp(second[k])) / 2);
    }
    // The shared frames are the last 25 of the first window, 188 - 25 = 163 up to 187. Checking
    // 162 and 188 as well pins both edges of the merge, so an overlap that is one frame too long
    // or too short fails.
    expectFrame(result.frames[162], first, "before the overlap");
    expectFrame(result.frames[163], merged, "first shared frame");
    expectFrame(result.frames[187], merged, "last shared frame");
    expectFrame(result.frames[188], second, "after the overlap");
}

TEST_F(VocabularyBoosterTest, AShortWindowKeepsOnlyTheFramesThatCarryAudio) {
    const ScriptedCtcModels models(boosterModelOptions());
    const auto result = booster(models).logProbs(std::vector<float>(16000, 0.0f));
    // ⌈188 × 16000 / 240000⌉ = 13 frames of 1/13 s.
    EXPECT_EQ(result.frames.size(), 13u);
    EXPECT_DOUBLE_EQ(result.frameDuration, 1.0 / 13);
    // Rounding up keeps a frame for the tiniest input: 188 × 1 / 240000 is far below one, yet one
    // sample still yields one frame.
    EXPECT_EQ(booster(models).logProbs(std::vector<float>(1, 0.0f)).frames.size(), 1u);
}

TEST_F(VocabularyBoosterTest, MergingIsTheLogOfTheMeanProbability) {
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    struct MergeCase {
        float a;
        float b;
        float expected;
    };
    // The cases cover two impossible classes, equal inputs, certainty, an ordinary pair, and one
    // impossible class beside a certain one, where the mean is (0 + 1) / 2 and its log -0.693.
    const MergeCase cases[] = {
        {minusInfinity, minusInfinity, minusInfinity},
        {-3.1f, -3.1f, -3.1f},
        {0.0f, 0.0f, 0.0f},
        {std::log(0.2f), std::log(0.6f), std::log(0.4f)},
        {minusInfinity, 0.0f, -0.6931472f},
    };
    for (const MergeCase& c : cases) {
        // Infinity is compared exactly, because a difference of two equal infinities is NaN and
        // lies within no tolerance.
        if (std::isinf(c.expected)) {
            EXPECT_EQ(VocabularyBooster::logMeanExp(c.a, c.b), c.expected);
        } else {
            EXPECT_NEAR(VocabularyBooster::logMeanExp(c.a, c.b), c.expected, 1e-6f) << c.a << " " << c.b;
        }
    }
    // Equal inputs must come back bit for bit, which is stricter than the tolerance used in the
    // loop.
    EXPECT_EQ(VocabularyBooster::logMeanExp(-3.1f, -3.1f), -3.1f);
}

// The ONNX export's forms (32-bit audio, rank-3 features, a frame-major 32-bit head) read as the Core ML
// pair's do.
TEST_F(VocabularyBoosterTest, EveryFormOfThePairGivesTheSameFrames) {
    struct Form {
        const char* name;
        MultiArrayDataType audio;
        bool rank4Features;
        bool classMajorHead;
        MultiArrayDataType head;
    };
    const std::vector<Form> forms{
        {"Core ML", MultiArrayDataType::float16, true, true, MultiArrayDataType::float16},
        {"32-bit head", MultiArrayDataType::float16, true, true, MultiArrayDataType::float32},
        {"32-bit audio", MultiArrayDataType::float32, true, true, MultiArrayDataType::float16},
        {"rank-3 features, frame-major head", MultiArrayDataType::float32, false, false,
         MultiArrayDataType::float32},
    };
    for (const Form& form : forms) {
        ScriptedCtcModels::Options options = boosterModelOptions(form.head);
        options.audioType = form.audio;
        options.rank4Features = form.rank4Features;
        options.classMajorHead = form.classMajorHead;
        const ScriptedCtcModels models(options);
        // One class stands out in frame 2 among silent ones. A head read along the wrong axis or
        // with the wrong stride would put it elsewhere, which the checks of frames 2 and 3 would
        // show.
        std::vector<int> classes(10, models.blankId());
        classes[2] = 1;
        const auto result = booster(models).logProbs(models.signal(classes, 16000));
        ASSERT_EQ(result.frames.size(), 13u) << form.name;
        expectFrame(result.frames[2], frame(models, 1), form.name);
        expectFrame(result.frames[3], frame(models, models.blankId()), form.name);
    }
}

// An audio input the window cannot be written into is refused before the mel model runs.
TEST_F(VocabularyBoosterTest, AnAudioInputOfAnotherKindIsUnexpected) {
    const ScriptedCtcModels models(boosterModelOptions());
    testing::TemporaryDirectory folder;
    // The first case has room for a window but the wrong element type; the second has a float type
    // but a shape with no elements.
    for (const auto& [type, shape] : std::vector<std::pair<MultiArrayDataType, std::vector<std::size_t>>>{
             {MultiArrayDataType::int32, {1, 240000}}, {MultiArrayDataType::float32, {2, 0}}}) {
        // Only the mel model is replaced. The other models stay the scripted ones, so the error
        // can be put down to the audio input.
        sonqua::CtcModels other = testing::ctcModels(models);
        other.melSpectrogram = platform::Model::load(
            testing::FakeModelBundle()
                .input("audio", type, shape)
                .input("audio_length", MultiArrayDataType::int32, {1})
                .output("melspectrogram_features", MultiArrayDataType::float32, {1, 1, 188, 1})
                .writeCompiled(folder.path(), "MelSpectrogram"));
        // The booster is built outside the expectation: construction has to succeed with such a
        // model, and the refusal has to come from logProbs.
        const VocabularyBooster booster({VocabularyEntry{.id = {}, .term = "hello", .spoken = std::nullopt}},
                                        other);
        EXPECT_THROW(booster.logProbs(std::vector<float>(100, 0.0f)), VocabularyBoosterError);
    }
}

TEST_F(VocabularyBoosterTest, AnAudioInputSmallerThanAWindowIsRefusedBeforeItIsWritten) {
    const ScriptedCtcModels models(boosterModelOptions());
    testing::TemporaryDirectory folder;
    // The input is one element short of a window. The 100 samples passed below would fit, so the
    // refusal has to come from comparing the input with the window size and not with the audio's
    // length.
    sonqua::CtcModels small = testing::ctcModels(models);
    // Describes itself only: a prediction would fail with another error.
    small.melSpectrogram = platform::Model::load(
        testing::FakeModelBundle()
            .input("audio", MultiArrayDataType::float16, {1, 239999})
            .input("audio_length", MultiArrayDataType::int32, {1})
            .output("melspectrogram_features", MultiArrayDataType::float32, {1, 1, 188, 1})
            .writeCompiled(folder.path(), "MelSpectrogram"));
    const VocabularyBooster booster({VocabularyEntry{.id = {}, .term = "hello", .spoken = std::nullopt}},
                                    small);
    EXPECT_THROW(booster.logProbs(std::vector<float>(100, 0.0f)), VocabularyBoosterError);
}

TEST_F(VocabularyBoosterTest, NothingToRescoreRunsNoModel) {
    const ScriptedCtcModels models(boosterModelOptions());
    // The local variable hides the fixture's method of the same name, so the method is reached
    // through `this`.
    const VocabularyBooster booster = this->booster(models);
    const std::vector<sonqua::TokenTiming> timings{
        {.token = " hello", .tokenId = 1, .startTime = 0, .endTime = 0.5, .confidence = 0.9f}};
    // No timings, then no samples: either one empty is enough to return before the mel model is
    // called, which the count of 0 confirms.
    EXPECT_EQ(booster.rescore("hello", {}, std::vector<float>(16000, 0.0f)), std::nullopt);
    EXPECT_EQ(booster.rescore("hello", timings, {}), std::nullopt);
    EXPECT_EQ(models.melCalls(), 0u);
    // Silence gives the rescorer nothing to replace.
    EXPECT_EQ(booster.rescore("hello", timings, std::vector<float>(16000, 0.0f)), std::nullopt);
    // With timings and audio both present the mel model runs once, so this nullopt comes from the
    // scoring and not from the early return.
    EXPECT_EQ(models.melCalls(), 1u);
}

TEST_F(VocabularyBoosterTest, AMissingTokenizerFailsTheBuild) {
    // Takes away what the fixture wrote. It has to happen before the booster is built, since the
    // constructor itself is what throws.
    std::filesystem::remove_all(sonqua::CtcModels::defaultCacheDirectory(sonqua::CtcModelVariant::ctc110m));
    const ScriptedCtcModels models(boosterModelOptions());
    EXPECT_THROW(booster(models), sonqua::CtcTokenizer::Error);
}

} // namespace
} // namespace tamsel
