/*
 * Runs CanaryManager over scripted models and checks both the text it returns and what each model
 * was handed on the way. The options set the tokens, shapes and types that the models answer with;
 * the manager loads them from the scripted folder, and the scripted object records the calls.
 * Those records are therefore read after transcribe. Each audio sample encodes its own index, so a
 * recorded first sample tells where a window began.
 */
#include "Sonqua/ASR/Canary/CanaryManager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Canary/CanaryConfig.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/ScriptedCanaryModels.h"

namespace sonqua {
namespace {

using platform::MultiArrayDataType;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::ScriptedCanaryModels;
using CanaryOptions = ScriptedCanaryModels::Options;

// Ten ids long, which is why a decoder sequence of 128 leaves room for 118 generated ids below.
const std::vector<std::int32_t> canaryPrompt(CanaryConfig::promptEnTranscribePnc.begin(),
                                             CanaryConfig::promptEnTranscribePnc.end());

// Counting from index + 1 keeps sample 0 apart from zero padding. Sample 192000 is 0.192001, and
// neighbours stay far enough apart for a float comparison to tell them from each other.
float canarySampleAt(std::size_t index) {
    return static_cast<float>(index + 1) * 1e-6f;
}

std::vector<float> canaryAudioOf(std::size_t samples) {
    std::vector<float> audio(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        audio[i] = canarySampleAt(i);
    }
    return audio;
}

CanaryManager canaryManagerFor(const ScriptedCanaryModels& scripted) {
    return CanaryManager(CanaryModels::load(scripted.folder(), CanaryPrecision::fp16), canaryPrompt);
}

TEST(CanaryManagerTests, DecodesEachWindowAndJoinsThemAtTheirCommonRun) {
    struct Case {
        const char* name;
        std::size_t samples;
        std::vector<std::vector<int>> windowTokens;
        // Each window's first sample index and length.
        std::vector<std::pair<std::size_t, std::int32_t>> windows;
        std::string text;
    };
    // Ids 5, 7 and 8 read hello, world and again, while 6 adds no text. Four ids shared by the end
    // of one window and the start of the next are kept once: 8 5 6 7 8 and 5 6 7 8 7 join as 8 5 6
    // 7 8 7. Three shared ids are too few, so both copies stay.
    const std::vector<Case> cases{
        {"one full window", 240000, {{5, 6, 7}}, {{0, 240000}}, "hello world"},
        {"four common ids",
         240001,
         {{8, 5, 6, 7, 8}, {5, 6, 7, 8, 7}},
         {{0, 240000}, {192000, 48001}},
         "again hello world again world"},
        {"three common ids",
         432000,
         {{5, 7, 8}, {5, 7, 8, 5}},
         {{0, 240000}, {192000, 240000}},
         "hello world again hello world again hello"},
        {"a window ending at once", 432000, {{5, 7}, {}}, {{0, 240000}, {192000, 240000}}, "hello world"},
        {"no samples", 0, {{7}}, {{0, 0}}, "world"},
    };
    for (const Case& item : cases) {
        CanaryOptions options;
        options.windowTokens = item.windowTokens;
        ScriptedCanaryModels scripted(options);
        CanaryManager manager = canaryManagerFor(scripted);
        EXPECT_EQ(manager.transcribe(canaryAudioOf(item.samples)), item.text) << item.name;

        const auto windows = scripted.windowCalls();
        // A mismatch has to stop the test here, because the loop indexes item.windows by the
        // recorded count.
        ASSERT_EQ(windows.size(), item.windows.size()) << item.name;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const auto [first, length] = item.windows[w];
            EXPECT_EQ(windows[w].audioLength, length) << item.name;
            EXPECT_TRUE(windows[w].paddingIsZero) << item.name;
            // No samples still make one window of length 0. Its first sample is padding, hence 0
            // and not canarySampleAt(0).
            EXPECT_FLOAT_EQ(windows[w].firstSample, length > 0 ? canarySampleAt(first) : 0.0f) << item.name;
            // The encoder is given the preprocessor's features and frame count as they are.
            EXPECT_FLOAT_EQ(windows[w].featuresFirstValue, windows[w].firstSample) << item.name;
            // One frame per 160 samples and one more: 240000 gives 1501, 48001 gives 301 and an
            // empty window gives 1.
            EXPECT_EQ(windows[w].featuresLength, length / 160 + 1) << item.name;
        }
    }
}

TEST(CanaryManagerTests, DecodesUpToTheDecodersSequenceLength) {
    struct Case {
        std::vector<std::size_t> inputIdsShape;
        std::size_t length;
        std::size_t ids;
    };
    // The length follows the second dimension of the input ids, and an empty shape option gives
    // 128. The ten prompt ids take their share first: 16 leaves 6, and 10 leaves none, so the
    // decoder is not called at all and the text is empty.
    for (const Case& item : std::vector<Case>{{{}, 128, 118}, {{1, 16}, 16, 6}, {{1, 10}, 10, 0}}) {
        CanaryOptions options;
        options.inputIdsShape = item.inputIdsShape;
        // Token 5 at every step and no end token, so only the sequence length can stop the loop.
        options.fillToken = 5;
        ScriptedCanaryModels scripted(options);
        CanaryManager manager = canaryManagerFor(scripted);
        // The loaded models are a temporary that lasts until the end of this full expression,
        // which is long enough for the decoder passed by dereference.
        EXPECT_EQ(CanaryManager::decoderSequenceLength(
                      *CanaryModels::load(scripted.folder(), CanaryPrecision::fp16).decoder),
                  item.length);

        std::string expected;
        for (std::size_t i = 0; i < item.ids; ++i) {
            expected += i == 0 ? "hello" : " hello";
        }
        EXPECT_EQ(manager.transcribe(canaryAudioOf(1600)), expected) << item.length;

        const auto calls = scripted.decoderCalls();
        ASSERT_EQ(calls.size(), item.ids) << item.length;
        for (std::size_t step = 0; step < calls.size(); ++step) {
            EXPECT_EQ(calls[step].length, item.length);
            EXPECT_TRUE(calls[step].maskIsPrefix);
            // The prompt, then every id generated so far.
            std::vector<std::int32_t> filled = canaryPrompt;
            // Step 0 sees the prompt alone; step 3 sees it followed by three 5s. The id a step
            // produces first shows up in the next call.
            filled.resize(canaryPrompt.size() + step, 5);
            EXPECT_EQ(calls[step].filledIds, filled) << item.length << " step " << step;
        }
    }
}

TEST(CanaryManagerTests, EncoderStatesAreTransposedAndMaskedByTheirLength) {
    struct Case {
        std::optional<double> encoderLength;
        MultiArrayDataType encoderType;
        std::size_t framesOpen;
    };
    // The reported length is held between 1 and the 188 frames the encoder returns: 0 and -5 open
    // one frame, 100 opens 100 and 300 opens 188. With no length reported all 188 are open.
    const std::vector<Case> cases{
        {0.0, MultiArrayDataType::float32, 1},     {-5.0, MultiArrayDataType::float32, 1},
        {100.0, MultiArrayDataType::float16, 100}, {188.0, MultiArrayDataType::float16, 188},
        {300.0, MultiArrayDataType::float32, 188}, {std::nullopt, MultiArrayDataType::float32, 188},
    };
    for (const Case& item : cases) {
        CanaryOptions options;
        options.windowTokens = {{7}};
        options.encoderLength = item.encoderLength;
        options.encoderType = item.encoderType;
        ScriptedCanaryModels scripted(options);
        // The manager is gone after this line, but the recorded calls stay with the scripted
        // object.
        EXPECT_EQ(canaryManagerFor(scripted).transcribe(canaryAudioOf(16000)), "world");
        const auto calls = scripted.decoderCalls();
        // The first call yields token 7 and the second ends the window.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_TRUE(calls[0].embeddingsTransposed) << item.encoderType.rawValue();
        EXPECT_EQ(calls[0].encoderFramesOpen, item.framesOpen) << item.encoderLength.value_or(-1);
        EXPECT_TRUE(calls[0].encoderMaskIsPrefix);
    }
}

TEST(CanaryManagerTests, ReadsFloat16DecoderStatesAndLogitsExactly) {
    CanaryOptions options;
    // The logits peak at the smallest Float16 subnormal over zeros: only exact widening finds it.
    options.windowTokens = {{5, 2053, 7}};
    // Decoder states feed the projection and logits feed the argmax, so both reads take the
    // half-precision path in one run.
    options.decoderType = MultiArrayDataType::float16;
    options.logitsType = MultiArrayDataType::float16;
    // Gives 2053 a piece of its own, so that picking a neighbouring id would change the text.
    options.vocabularyJSON = R"({"5": "\u2581hello", "2053": "\u2581big", "7": "\u2581world"})";
    ScriptedCanaryModels scripted(options);
    EXPECT_EQ(canaryManagerFor(scripted).transcribe(canaryAudioOf(16000)), "hello big world");
}

TEST(CanaryManagerTests, MissingOrShortOutputsFailNamingThem) {
    struct Case {
        CanaryOptions options;
        std::string message;
    };
    // Each case starts from the default options and changes a single one, which ties the message
    // to that change.
    std::vector<Case> cases(7);
    cases[0].options.processedOutput.clear();
    cases[0].message = "ASR processing failed: Canary preprocessor produced no `processed`";
    // A lost length output is reported under the same name as lost features.
    cases[1].options.processedLengthOutput.clear();
    cases[1].message = "ASR processing failed: Canary preprocessor produced no `processed`";
    cases[2].options.encoderOutput.clear();
    cases[2].message = "ASR processing failed: Canary encoder produced no `encoder`";
    cases[3].options.decoderOutput.clear();
    cases[3].message = "ASR processing failed: Canary decoder produced no `decoder`";
    cases[4].options.logitsOutput.clear();
    cases[4].message = "ASR processing failed: Canary projection produced no `logits`";
    // One frame below the 188 required. Frames are the last axis of the encoder output, but
    // positions are the middle axis of the decoder output in the next case.
    cases[5].options.encoderFrames = 187;
    cases[5].message = "ASR processing failed: Canary encoder output `encoder` has shape [1, 1024, 187], "
                       "expected at least [1, 1024, 188]";
    cases[6].options.decoderPositions = 127;
    cases[6].message = "ASR processing failed: Canary decoder output `decoder` has shape [1, 127, 1024], "
                       "expected at least [1, 128, 1024]";
    for (const Case& item : cases) {
        ScriptedCanaryModels scripted(item.options);
        CanaryManager manager = canaryManagerFor(scripted);
        // Loading and construction stay outside the wrapper, so these faults must surface while
        // transcribing and not before.
        EXPECT_EQ(asrErrorMessage([&] { manager.transcribe(canaryAudioOf(1600)); }), item.message);
    }
}

} // namespace
} // namespace sonqua
