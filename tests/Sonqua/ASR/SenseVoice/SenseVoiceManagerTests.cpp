/*
 * Runs the SenseVoice loader and manager on scripted model folders. The manager tests set options,
 * load the scripted set and transcribe stepped audio, then compare the text with the ids scripted
 * per frame, or the recorded encoder calls with the frames sent in. The loader tests vary the
 * package form, the precision and the vocabulary instead.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceManager.h"

#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Sonqua/ASR/SenseVoice/SenseVoiceModels.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScriptedSenseVoiceModels.h"

namespace sonqua {
namespace {

using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedSenseVoiceModels;
using SenseVoiceOptions = ScriptedSenseVoiceModels::Options;

// `frames` feature frames, frame t's samples all t / 1000.
std::vector<float> audioOfFrames(std::size_t frames) {
    std::vector<float> audio(frames * ScriptedSenseVoiceModels::frameSamples);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // The integer division gives all samples of a frame one value, so a frame's first sample
        // identifies it: frame 9 holds 0.009.
        audio[i] = static_cast<float>(i / ScriptedSenseVoiceModels::frameSamples) / 1000.0f;
    }
    return audio;
}

SenseVoiceManager senseVoiceManagerFor(const ScriptedSenseVoiceModels& scripted) {
    // The 3 and 14 are the language and text-norm ids that the encoder calls are expected to
    // carry.
    return SenseVoiceManager(SenseVoiceModels::load(scripted.folder(), SenseVoiceEncoderPrecision::fp16), 3,
                             14);
}

TEST(SenseVoiceManagerTests, DecodesTheValidFramesOfAPaddedBucket) {
    for (const platform::MultiArrayDataType type :
         {platform::MultiArrayDataType::float32, platform::MultiArrayDataType::float16}) {
        SenseVoiceOptions options;
        // The run 5, 5 collapses to one id and the 0 between the last 7s keeps them apart, which
        // gives 5, 6, 7, 7. Id 5 becomes the language tag, the rest the text "hello world world".
        options.frameIds = {0, 5, 5, 0, 6, 7, 7, 0, 7};
        options.logitsType = type;
        ScriptedSenseVoiceModels scripted(options);
        SenseVoiceManager manager = senseVoiceManagerFor(scripted);
        const SenseVoiceTranscription result = manager.transcribeDetailed(audioOfFrames(10));
        EXPECT_EQ(result, (SenseVoiceTranscription{"hello world world", "en", {"en"}})) << type.rawValue();

        const auto calls = scripted.encoderCalls();
        ASSERT_EQ(calls.size(), 1u);
        // Ten frames go into the 128-frame bucket; the true length travels beside it and the other
        // 118 frames must be zero.
        EXPECT_EQ(calls[0].bucket, 128u);
        EXPECT_EQ(calls[0].speechLength, 10);
        EXPECT_EQ(calls[0].language, 3);
        EXPECT_EQ(calls[0].textNorm, 14);
        ASSERT_EQ(calls[0].frameFirstValues.size(), 10u);
        // The value seen is the sample times 32768, so frame 9's 0.009 arrives as about 294.9.
        EXPECT_FLOAT_EQ(calls[0].frameFirstValues[9], 0.009f * 32768.0f);
        EXPECT_TRUE(calls[0].paddingIsZero);
    }
}

TEST(SenseVoiceManagerTests, LogitsShorterThanTheFramesDecodeTheirOwnFrames) {
    SenseVoiceOptions options;
    options.frameIds = {6, 0, 7, 7, 6};
    // Only three of the four frames have logits: 6, 0, 7 collapse to 6, 7. Going by the frame
    // count would read past the logits.
    options.logitFrames = 3;
    ScriptedSenseVoiceModels scripted(options);
    EXPECT_EQ(senseVoiceManagerFor(scripted).transcribe(audioOfFrames(4)), "hello world");
}

TEST(SenseVoiceManagerTests, CutsLongAudioTo1800Frames) {
    SenseVoiceOptions options;
    // The preprocessor's frame count is scripted, so two frames of audio are enough to reach the
    // limit.
    options.featureFrames = 2000;
    ScriptedSenseVoiceModels scripted(options);
    RecognizerLog log("SenseVoiceManager");
    SenseVoiceManager manager = senseVoiceManagerFor(scripted);
    manager.transcribe(audioOfFrames(2));
    const auto calls = scripted.encoderCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].bucket, 1800u);
    EXPECT_EQ(calls[0].speechLength, 1800);
    EXPECT_THAT(log.messages(),
                testing::Contains("Audio exceeds max length; truncating 2000 \u2192 1800 frames"));
}

TEST(SenseVoiceManagerTests, MissingOrMisshapenOutputsFailNamingThem) {
    struct Case {
        SenseVoiceOptions options;
        std::string message;
    };
    std::vector<Case> cases(4);
    cases[0].options.featuresOutput.clear();
    cases[0].message = "ASR processing failed: SenseVoice preprocessor produced no `features`";
    cases[1].options.logitsOutput.clear();
    cases[1].message = "ASR processing failed: SenseVoice encoder produced no `ctc_logits`";
    // The shape needs three dimensions with 560 last: [1, 4, 100] fails on its size and [4, 560]
    // on its rank.
    cases[2].options.featuresShape = std::vector<std::size_t>{1, 4, 100};
    cases[2].message =
        "ASR processing failed: SenseVoice preprocessor output `features` has shape [1, 4, 100], "
        "expected at least [1, 0, 560]";
    cases[3].options.featuresShape = std::vector<std::size_t>{4, 560};
    cases[3].message = "ASR processing failed: SenseVoice preprocessor output `features` has shape [4, 560], "
                       "expected at least [1, 0, 560]";
    for (const Case& item : cases) {
        ScriptedSenseVoiceModels scripted(item.options);
        // Loading stays outside the checked call, so the expected error is one raised while
        // transcribing.
        SenseVoiceManager manager = senseVoiceManagerFor(scripted);
        EXPECT_EQ(asrErrorMessage([&] { manager.transcribe(audioOfFrames(4)); }), item.message);
    }
}

TEST(SenseVoiceModelsTests, LoadsPackagesAndFailsOnWhatIsMissingOrMalformed) {
    SenseVoiceOptions packaged;
    packaged.encoderAsPackage = true;
    ScriptedSenseVoiceModels fromPackage(packaged);
    const SenseVoiceModels models =
        SenseVoiceModels::load(fromPackage.folder(), SenseVoiceEncoderPrecision::fp16);
    EXPECT_NE(models.encoder, nullptr);
    EXPECT_EQ(models.vocabulary.size(), 4u);
    // A package alone is no complete cache.
    EXPECT_FALSE(SenseVoiceModels::modelsExist(fromPackage.folder(), SenseVoiceEncoderPrecision::fp16));

    ScriptedSenseVoiceModels compiled;
    EXPECT_TRUE(SenseVoiceModels::modelsExist(compiled.folder(), SenseVoiceEncoderPrecision::fp16));
    // The default script has the fp16 encoder but not the int8 one, so existence depends on the
    // precision asked for.
    EXPECT_FALSE(SenseVoiceModels::modelsExist(compiled.folder(), SenseVoiceEncoderPrecision::int8));
    EXPECT_EQ(
        asrErrorMessage([&] { SenseVoiceModels::load(compiled.folder(), SenseVoiceEncoderPrecision::int8); }),
        "ASR processing failed: SenseVoice model not found: SenseVoiceSmall_int8");

    // A number, an array with a non-string, a dictionary with a non-string value and text that is
    // no JSON share one message.
    for (const std::string vocabulary : {"3", "[\"a\", 4]", "{\"1\": 2}", "not json"}) {
        SenseVoiceOptions options;
        options.vocabularyJSON = vocabulary;
        ScriptedSenseVoiceModels scripted(options);
        EXPECT_EQ(asrErrorMessage(
                      [&] { SenseVoiceModels::load(scripted.folder(), SenseVoiceEncoderPrecision::fp16); }),
                  "ASR processing failed: Failed to parse vocab.json (expected array or dict)")
            << vocabulary;
    }
    SenseVoiceOptions lettered;
    // A key that is no integer is skipped and the other entry stays.
    lettered.vocabularyJSON = R"({"3": "a", "word": "b"})";
    ScriptedSenseVoiceModels withWordKey(lettered);
    EXPECT_EQ(SenseVoiceModels::load(withWordKey.folder(), SenseVoiceEncoderPrecision::fp16).vocabulary,
              (std::map<int, std::string>{{3, "a"}}));
}

} // namespace
} // namespace sonqua
