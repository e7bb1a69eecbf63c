/*
 * Runs the whole path from samples to text over scripted models, and calls the static helpers
 * directly where a small table shows a rule better. Audio becomes mel features, the encoder turns
 * these into hidden states, and the decoder is fed one token at a time along with the caches of
 * the step before; the ids then become text. ScriptedCohereModels supplies the folder and the
 * answers and records the calls, which add up when one object serves several runs.
 */
#include "Sonqua/ASR/Cohere/CoherePipeline.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Cohere/CohereAsrError.h"
#include "Sonqua/ASR/Cohere/CohereDecoderLoop.h"
#include "tests/Support/ScriptedCohereModels.h"

namespace sonqua {
namespace {

using platform::MultiArrayDataType;
using tamsel::testing::ScriptedCohereModels;
using CohereOptions = ScriptedCohereModels::Options;
using Variant = CoherePipeline::DecoderVariant;

constexpr auto english = CohereAsrConfig::Language::english;

CohereMelSpectrogram::Config cohereFrontEnd(int bands = 128) {
    // Matched to Config by position. Only the band count varies, to build a front end that does
    // not fit the encoder.
    return {16000, 400, 160, bands, 0.0f, 8000.0f, 0.97f, 2.0f, 5.96e-8f, 1e-5f};
}

CoherePipeline::LoadedModels loadScripted(const ScriptedCohereModels& scripted,
                                          Variant variant = Variant::v2) {
    // One scripted folder fills all three folder parameters.
    return CoherePipeline::loadModels(scripted.folder(), scripted.folder(), scripted.folder(), variant,
                                      platform::ComputeUnits::cpuOnly);
}

// A quiet ramp, so the front end has something to normalise.
std::vector<float> cohereAudio(std::size_t samples) {
    std::vector<float> audio(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        // Climbs from 0 to 0.096 and starts again every 97 samples.
        audio[i] = static_cast<float>(i % 97) * 1e-3f;
    }
    return audio;
}

// Returns the text of the CohereAsrError that the body throws. Other exceptions escape and fail
// the test, and a body that throws nothing gives a text that matches no expected message.
template <class Body> std::string cohereErrorMessage(Body body) {
    try {
        body();
    } catch (const CohereAsrError& error) {
        return error.what();
    }
    return "no CohereAsrError";
}

TEST(CoherePipelineTests, FeaturesFixTheEncodersValidFrames) {
    struct Case {
        std::size_t samples;
        std::size_t encoderFrames;
        std::int32_t featureLength;
        std::size_t validFrames;
    };
    // The feature length is samples / 160, capped at 3500, so 800000 samples count as 3500 and not
    // 5000. Valid encoder frames follow the fixed ratio 438 to 3500, rounded up: 100 x 438 / 3500
    // is 12.5 and gives 13, although that encoder returns only 40 frames.
    for (const Case& item : std::vector<Case>{{160, 438, 1, 1},
                                              {560000, 438, 3500, 438},
                                              {560000, 500, 3500, 438},
                                              {800000, 438, 3500, 438},
                                              {16000, 40, 100, 13}}) {
        CohereOptions options;
        options.encoderFrames = item.encoderFrames;
        ScriptedCohereModels scripted(options);
        CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
        pipeline.transcribe(cohereAudio(item.samples), loadScripted(scripted), english, 5);
        const auto encoderCalls = scripted.encoderCalls();
        ASSERT_EQ(encoderCalls.size(), 1u);
        EXPECT_EQ(encoderCalls[0].featureLength, item.featureLength) << item.samples;
        // The encoder input keeps this shape for any audio length; only featureLength tells how
        // much of it is real.
        EXPECT_EQ(encoderCalls[0].featuresShape, (std::vector<std::size_t>{1, 128, 3500}));
        const std::vector<float> cross = scripted.decoderCalls().at(0).crossAttentionMask;
        ASSERT_EQ(cross.size(), item.encoderFrames);
        for (std::size_t t = 0; t < cross.size(); ++t) {
            // The mask is additive: 0 leaves a frame open and -10000 shuts it out.
            ASSERT_EQ(cross[t], t < item.validFrames ? 0.0f : -10000.0f) << item.samples << " frame " << t;
        }
    }
    // The result is at least 1 and at most what the encoder returned. Between those it is rounded
    // up: 9 x 438 / 3500 is 1.13 and gives 2, while the full 438 is cut to 400 in the last call.
    EXPECT_EQ(CoherePipeline::encoderValidFrames(0, 438, 3500, 438), 1u);
    EXPECT_EQ(CoherePipeline::encoderValidFrames(9, 438, 3500, 438), 2u);
    EXPECT_EQ(CoherePipeline::encoderValidFrames(3500, 400, 3500, 438), 400u);

    ScriptedCohereModels scripted;
    CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
    // 159 samples are one short of a hop, which leaves no valid frame.
    EXPECT_EQ(cohereErrorMessage(
                  [&] { pipeline.transcribe(cohereAudio(159), loadScripted(scripted), english, 5); }),
              "Invalid input: Audio too short to extract mel features");
    CoherePipeline narrow{CohereMelSpectrogram(cohereFrontEnd(64))};
    EXPECT_EQ(cohereErrorMessage(
                  [&] { narrow.transcribe(cohereAudio(16000), loadScripted(scripted), english, 5); }),
              "Invalid input: The mel front end gives 64 bands; the encoder takes 128");
    // Both refusals come before the encoder is run.
    EXPECT_TRUE(scripted.encoderCalls().empty());
}

TEST(CoherePipelineTests, FeedsThePromptThenEachTokenWithinTheStepBudget) {
    struct Case {
        int maxNewTokens;
        std::size_t steps;
        std::vector<int> ids;
    };
    // Steps are the ten prompt tokens plus maxNewTokens, held between 0 and 108. The step that
    // feeds the last prompt token already yields an id, so n steps give n - 9 ids: 10 give one, 13
    // give four and 108 give 99. A budget of -10 cancels out the prompt, and nothing runs.
    const std::vector<Case> cases{
        {0, 10, {7}}, {3, 13, {7, 8, 7, 8}}, {200, 108, std::vector<int>(99, 0)}, {-10, 0, {}}, {-50, 0, {}},
    };
    for (const Case& item : cases) {
        CohereOptions options;
        options.tokens = {7, 8, 7, 8, 7};
        // Once the list is used up the decoder keeps answering 8 and never ends, so the budget
        // alone stops the loop.
        options.fillToken = 8;
        ScriptedCohereModels scripted(options);
        CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
        const auto result =
            pipeline.transcribe(cohereAudio(16000), loadScripted(scripted), english, item.maxNewTokens);
        const auto calls = scripted.decoderCalls();
        ASSERT_EQ(calls.size(), item.steps) << item.maxNewTokens;
        if (item.maxNewTokens == 200) {
            // The 99 zeros in the table stand for a count, so the ids themselves are not compared.
            EXPECT_EQ(result.tokenIds.size(), 99u);
        } else {
            EXPECT_EQ(result.tokenIds, item.ids) << item.maxNewTokens;
        }
        const auto prompt = CohereAsrConfig::Language(english).promptSequence();
        for (std::size_t step = 0; step < calls.size(); ++step) {
            EXPECT_EQ(calls[step].positionId, static_cast<std::int32_t>(step));
            // Steps 0 to 9 feed the prompt, and step 10 feeds tokenIds[0], the id that step 9
            // produced. The last id is never fed back, which keeps the index in range.
            const int fed = step < prompt.size() ? prompt[step] : result.tokenIds[step - prompt.size()];
            EXPECT_EQ(calls[step].inputId, fed) << "step " << step;
        }
    }
}

TEST(CoherePipelineTests, MasksSelfAttentionByVariantInTheCacheType) {
    for (const MultiArrayDataType type : {MultiArrayDataType::float16, MultiArrayDataType::float32}) {
        CohereOptions options;
        options.tokens = {7, 8};
        options.cacheType = type;
        // Puts both decoder variants in one folder, so the two runs below differ only in the
        // variant.
        options.writeV1 = true;
        ScriptedCohereModels scripted(options);
        CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};

        pipeline.transcribe(cohereAudio(16000), loadScripted(scripted, Variant::v2), english, 5);
        const auto staticCalls = scripted.decoderCalls();
        // Step 9 gives 7, step 10 gives 8 and step 11 gives the end, which makes 12 calls within a
        // budget of 15.
        ASSERT_EQ(staticCalls.size(), 12u);
        for (std::size_t step = 0; step < staticCalls.size(); ++step) {
            const auto& mask = staticCalls[step].attentionMask;
            ASSERT_EQ(mask.size(), 108u);
            EXPECT_EQ(staticCalls[step].maskType, type);
            for (std::size_t p = 0; p < mask.size(); ++p) {
                // v2 gets a mask of fixed size 108 and opens one more position per step, the
                // current one included.
                ASSERT_EQ(mask[p], p <= step ? 0.0f : -10000.0f) << "step " << step << " position " << p;
            }
        }

        pipeline.transcribe(cohereAudio(16000), loadScripted(scripted, Variant::v1), english, 5);
        const auto growingCalls = scripted.decoderCalls();
        // The record continues from the v2 run, so the v1 calls are numbers 12 to 23.
        ASSERT_EQ(growingCalls.size(), 24u);
        for (std::size_t step = 0; step < 12; ++step) {
            // v1 gets a mask that grows with the step and is open throughout: one entry at step 0,
            // twelve at step 11.
            EXPECT_EQ(growingCalls[12 + step].attentionMask, std::vector<float>(step + 1, 0.0f));
        }
    }
    // At step 107, the last one possible, even the final entry is open.
    EXPECT_EQ(CohereDecoderLoop::buildSelfAttentionMask(107, true, MultiArrayDataType::float32)->number(107),
              0.0);
}

TEST(CoherePipelineTests, EachStepGetsTheCachesThePreviousOneReturned) {
    CohereOptions options;
    options.tokens = {7, 8, 11};
    ScriptedCohereModels scripted(options);
    CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
    pipeline.transcribe(cohereAudio(16000), loadScripted(scripted), english, 20);
    const auto calls = scripted.decoderCalls();
    ASSERT_EQ(calls.size(), 13u);
    ASSERT_EQ(calls[0].cachesIn.size(), 16u);
    // The first step has no predecessor to take caches from, but must still be given an array for
    // every cache input.
    for (const auto* cache : calls[0].cachesIn) {
        EXPECT_NE(cache, nullptr);
    }
    for (std::size_t step = 1; step < calls.size(); ++step) {
        // These are pointers, so the test asks for the very arrays the last step returned and not
        // for equal contents.
        EXPECT_EQ(calls[step].cachesIn, calls[step - 1].cachesOut) << "step " << step;
    }
}

TEST(CoherePipelineTests, AssemblesTextFromPiecesAndRawBytes) {
    // Mixes special pieces, ordinary words, raw bytes in either letter case, an empty piece and a
    // byte form that is one digit short.
    const Vocabulary vocabulary{{2, "<pad>"},  {5, "<|pnc|>"}, {7, "\u2581hello"}, {8, "\u2581world"},
                                {9, "<0xC3>"}, {10, "<0xa9>"}, {11, "\u2581x"},    {12, "<0xFF>"},
                                {13, ""},      {14, "<0x4>"},  {15, "\t\u2581y\n"}};
    struct Case {
        std::vector<int> ids;
        std::string text;
    };
    // Raw bytes are collected and decoded together: C3 and A9 make é, while a lone FF gives
    // U+FFFD. Special pieces, the empty piece and unknown ids such as 99 add nothing. <0x4> has
    // one digit and stays as plain text. From the piece with white space on both sides only the
    // leading part is removed.
    const std::vector<Case> cases{
        {{9, 10, 11}, "\u00e9 x"},
        {{7, 12}, "hello\uFFFD"},
        {{12}, "\uFFFD"},
        {{0, 1, 2, 3, 4, 5, 7, 99, 13, 8}, "hello world"},
        // A byte run that the pieces between skipped ids do not interrupt.
        {{9, 5, 10}, "\u00e9"},
        {{14}, "<0x4>"},
        {{15}, "y\n"},
        {{}, ""},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(CoherePipeline::convertTokensToText(item.ids, vocabulary), item.text);
    }
    // Lower-case digits are accepted, but both characters must be hexadecimal, so G3 gives
    // nullopt.
    EXPECT_EQ(CohereText::parseByteFallback("<0xc3>"), 0xC3);
    EXPECT_EQ(CohereText::parseByteFallback("<0xG3>"), std::nullopt);

    CohereOptions options;
    options.tokens = {5, 7, 2, 8};
    ScriptedCohereModels scripted(options);
    CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
    const auto result = pipeline.transcribe(cohereAudio(16000), loadScripted(scripted), english, 20);
    EXPECT_EQ(result.text, "hello world");
    // The ids keep 5 and 2, which the text leaves out.
    EXPECT_EQ(result.tokenIds, (std::vector<int>{5, 7, 2, 8}));
    EXPECT_GE(result.totalSeconds, result.encoderSeconds + result.decoderSeconds);

    // With no tokens set the decoder ends at once, which counts as an empty result and not as a
    // failure.
    ScriptedCohereModels ending;
    const auto nothing = pipeline.transcribe(cohereAudio(16000), loadScripted(ending), english, 20);
    EXPECT_EQ(nothing.text, "");
    EXPECT_TRUE(nothing.tokenIds.empty());
}

TEST(CoherePipelineTests, PenalisesRepeatsAndBlocksRepeatedNgrams) {
    std::vector<float> scores{4.0f, -4.0f, 1.0f, 3.0f};
    // A score above zero is divided and one below zero multiplied, so that both drop: 4 becomes 2
    // and -4 becomes -8. Id 0 occurs three times and is penalised once, and 9 and -1 lie outside
    // the four scores and are passed over.
    CohereDecoderLoop::applyRepetitionPenalty(scores, std::vector<int>{0, 1, 0, 0, 9, -1}, 2.0f);
    EXPECT_EQ(scores, (std::vector<float>{2.0f, -8.0f, 1.0f, 3.0f}));
    // A penalty of 1 changes nothing.
    CohereDecoderLoop::applyRepetitionPenalty(scores, std::vector<int>{0, 1}, 1.0f);
    EXPECT_EQ(scores, (std::vector<float>{2.0f, -8.0f, 1.0f, 3.0f}));

    struct Case {
        std::vector<int> history;
        int n;
        std::vector<int> banned;
    };
    // The last n - 1 ids are looked up earlier in the history, and whatever followed them there is
    // banned: with n = 3, 5 6 was followed by 7. With n = 1 there is nothing to look up, so every
    // id seen is banned. A history shorter than n bans nothing, and n = 0 turns the rule off.
    const std::vector<Case> cases{
        {{5, 6, 7, 5, 6}, 3, {7}},
        {{5, 6, 7, 5, 6}, 2, {7}},
        {{5, 6, 5}, 2, {6}},
        {{5, 6}, 1, {5, 6}},
        {{5}, 3, {}},
        {{5, 6, 5}, 0, {}},
    };
    for (const Case& item : cases) {
        std::vector<float> values(10, 0.0f);
        CohereDecoderLoop::applyNoRepeatNgram(values, item.history, item.n);
        std::vector<int> banned;
        for (std::size_t id = 0; id < values.size(); ++id) {
            // Banned scores are set to exactly this value, so plain equality finds them among the
            // zeros.
            if (values[id] == -1e9f) {
                banned.push_back(static_cast<int>(id));
            }
        }
        EXPECT_EQ(banned, item.banned) << "n " << item.n;
    }
}

TEST(CoherePipelineTests, LoadingAndDecodingFailuresNameTheirCause) {
    ScriptedCohereModels v1Only(CohereOptions{.writeV2 = false, .writeV1 = true});
    const auto v2Path = (v1Only.folder() / "cohere_decoder_cache_external_v2.mlmodelc").string();
    EXPECT_EQ(cohereErrorMessage([&] { loadScripted(v1Only, Variant::v2); }),
              "Model not found: Decoder not found at " + v2Path + " (variant: v2).");
    // The same folder loads as v1, so only the decoder of the requested variant has to be there.
    EXPECT_EQ(loadScripted(v1Only, Variant::v1).vocabulary.size(), 7u);

    // The decoder exists here but declares no cache inputs, which is refused on loading, before
    // any audio is seen.
    ScriptedCohereModels noCaches(CohereOptions{.declaresCaches = false});
    EXPECT_EQ(cohereErrorMessage([&] { loadScripted(noCaches); }),
              "Decoding failed: Decoder at " +
                  (noCaches.folder() / "cohere_decoder_cache_external_v2.mlmodelc").string() +
                  " is not cache-external (missing k_cache_0).");

    // Both texts are valid JSON of the wrong form: a number where a piece should be, and a list in
    // place of an object.
    for (const char* vocabulary : {R"({"5": 7})", R"(["a", "b"])"}) {
        CohereOptions options;
        options.vocabularyJSON = vocabulary;
        ScriptedCohereModels scripted(options);
        EXPECT_EQ(cohereErrorMessage([&] { loadScripted(scripted); }),
                  "Model not found: Invalid vocab.json format");
    }
    // Text that is no JSON fails with the engine's error naming the file, not the parser's alone.
    CohereOptions notJSON;
    notJSON.vocabularyJSON = R"({"0": "a",)";
    ScriptedCohereModels cut(notJSON);
    const std::string cutMessage = cohereErrorMessage([&] { loadScripted(cut); });
    // The parser's own words follow the prefix, so only the start of the message is compared.
    EXPECT_TRUE(cutMessage.starts_with("Model not found: Invalid vocab.json format (not JSON: "))
        << cutMessage;

    struct Case {
        CohereOptions options;
        std::string message;
    };
    std::vector<Case> cases(4);
    // The message names the layer by the number in the cache output, here 3.
    cases[0].options.omittedCacheOutput = "v_cache_3_out";
    cases[0].message = "Decoding failed: Missing updated cache for layer 3";
    cases[1].options.logitsOutput.clear();
    cases[1].message = "Decoding failed: Decoder output missing 'logits'";
    cases[2].options.hiddenStatesOutput.clear();
    cases[2].message = "Encoding failed: Encoder output missing 'hidden_states'";
    // The output is present but has no frames. At least one is required, in line with
    // encoderValidFrames, which never goes below 1.
    cases[3].options.encoderFrames = 0;
    cases[3].message =
        "Encoding failed: Encoder output 'hidden_states' has shape [1, 0, 4], expected [1, S, …] "
        "with S of at least 1";
    for (const Case& item : cases) {
        ScriptedCohereModels scripted(item.options);
        CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
        EXPECT_EQ(cohereErrorMessage(
                      [&] { pipeline.transcribe(cohereAudio(16000), loadScripted(scripted), english, 5); }),
                  item.message);
    }
}

TEST(CoherePipelineTests, LongAudioGoesInWindowsThirtySecondsApart) {
    struct Case {
        std::size_t samples;
        std::vector<std::int32_t> featureLengths;
    };
    // Windows hold up to 560000 samples and start 480000 apart, which is 30 seconds at 16 kHz. One
    // sample over 560000 adds a window from 480000 with 80001 samples, hence 500 frames. 1040000
    // is 480000 + 560000 and fits two windows exactly; one more sample needs a third.
    const std::vector<Case> cases{
        {560000, {3500}},
        {560001, {3500, 500}},
        {1040000, {3500, 3500}},
        {1040001, {3500, 3500, 500}},
    };
    for (const Case& item : cases) {
        CohereOptions options;
        options.tokens = {7, 8, 7, 8, 11};
        ScriptedCohereModels scripted(options);
        CoherePipeline pipeline{CohereMelSpectrogram(cohereFrontEnd())};
        const auto result =
            pipeline.transcribeLong(cohereAudio(item.samples), loadScripted(scripted), english, 20);
        std::vector<std::int32_t> lengths;
        for (const auto& call : scripted.encoderCalls()) {
            lengths.push_back(call.featureLength);
        }
        EXPECT_EQ(lengths, item.featureLengths) << item.samples;
        // Every window decodes the same five tokens, so each join drops the copy.
        EXPECT_EQ(result.tokenIds, (std::vector<int>{7, 8, 7, 8, 11})) << item.samples;
        EXPECT_EQ(result.text, "hello world hello world x");
    }

    using Ids = std::vector<int>;
    // The shared run 3 4 5 6 reaches the minimum of four ids and is kept once.
    EXPECT_EQ(CoherePipeline::mergeTokenStreams({1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7}, 32, 4),
              (Ids{1, 2, 3, 4, 5, 6, 7}));
    // Three shared ids fall short of the minimum, so the streams are simply put end to end.
    EXPECT_EQ(CoherePipeline::mergeTokenStreams({1, 2, 3, 4, 5}, {3, 4, 5, 6}, 32, 4),
              (Ids{1, 2, 3, 4, 5, 3, 4, 5, 6}));
    // The run does not have to open the second stream. It starts at index 1 there, and the 1
    // before it is dropped together with the copy.
    EXPECT_EQ(CoherePipeline::mergeTokenStreams({9, 8, 7, 6}, {1, 9, 8, 7, 6, 5}, 32, 4),
              (Ids{9, 8, 7, 6, 5}));
}

} // namespace
} // namespace sonqua
