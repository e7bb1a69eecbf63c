/*
 * Runs the whole synthesis against scripted models that record their inputs and answer with
 * predictable values. A call checks its inputs, turns the prompt into mel frames, encodes the
 * tokens, passes the state through the decoder four times, and hands the generated frames to the
 * smallest vocoder that holds them. The tests read the recorded tensors to see what crossed each
 * boundary. Calls accumulate on the shared fakes, so in a test with two runs the second run's
 * decoder calls start at index 4.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/AnchoredEulerStep.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsMelExtractor.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedLuxTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using Ids = std::vector<std::int64_t>;
using tamsel::testing::FakeModelBackend;

// ln(1e-7), the log mel value of silence, expected wherever the vocoder input is padded.
constexpr float silence = -16.118095f;

// The scripted repository in a cache root of the test's own, loaded into a store.
class LuxTtsSynthesizerTest : public tamsel::testing::HubTest {
protected:
    LuxTtsSynthesizerTest() {
        // The store is already constructed here with the cache root alone; the files must be
        // written before loadIfNeeded looks for them.
        models_.write(modelsRoot() / "luxtts", "gpu");
        store_->loadIfNeeded();
    }

    // 25600 samples: 100 prompt frames.
    static std::vector<float> prompt(std::size_t samples = 25600, float level = 0.2f) {
        return std::vector<float>(samples, level);
    }
    LuxTtsSynthesisResult run(const Ids& promptIds, const Ids& textIds, const std::vector<float>& audio,
                              float speed = 1.0f, std::uint64_t seed = 42) const {
        return synthesizer_.synthesize(promptIds, textIds, audio, speed, seed);
    }
    // Returns the error so that callers can look at its case or text. FAIL() returns void and
    // can't be used here, so a run without an error is recorded with ADD_FAILURE and a placeholder
    // error is returned.
    LuxTtsError failure(const Ids& promptIds, const Ids& textIds, const std::vector<float>& audio,
                        float speed = 1.0f) const {
        try {
            run(promptIds, textIds, audio, speed);
        } catch (const LuxTtsError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return LuxTtsError::notInitialized();
    }
    static std::vector<double> recorded(const FakeModelBackend& backend, std::size_t call,
                                        const std::string& name) {
        // Tensors come back flat, and at() throws for a call or input that never happened instead
        // of reading past the end.
        return backend.calls().at(call).inputs.at(name).values;
    }

    tamsel::testing::ScriptedLuxTtsModels models_;
    // Declared before synthesizer_, which is initialised from it; members are built in this order.
    std::shared_ptr<LuxTtsModelStore> store_ = std::make_shared<LuxTtsModelStore>(modelsRoot(), "gpu");
    LuxTtsSynthesizer synthesizer_{store_};
};

TEST_F(LuxTtsSynthesizerTest, InputsAreCheckedInOrderBeforeAnyStage) {
    struct Case {
        Ids promptIds;
        Ids textIds;
        std::vector<float> audio;
        float speed;
        std::string description;
    };
    const Ids one{5};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first rows carry several faults at once, so the message shows which check runs first:
    // prompt tokens, text tokens, samples, then speed. NaN must fail too, although every ordered
    // comparison with it is false. Later rows go one past a limit: 100 + 156 tokens leave no pad
    // slot, 100 frames over 100 tokens give one text token a single frame, and ceil(100 / 0.18) =
    // 556 frames fit the decoder but no vocoder.
    const std::vector<Case> cases{
        {{}, {}, {}, 0.0f, "LuxTTS tokenizer failure: prompt produced no tokens"},
        {one, {}, {}, 0.0f, "LuxTTS tokenizer failure: text produced no tokens"},
        {one, one, {}, 0.0f, "LuxTTS prompt audio invalid: no samples"},
        {one, one, prompt(), 0.0f, "LuxTTS prompt audio invalid: speed must be > 0 (got 0.0)"},
        {one, one, prompt(), nan, "LuxTTS prompt audio invalid: speed must be > 0 (got nan)"},
        {one, one, prompt(), -1.0f, "LuxTTS prompt audio invalid: speed must be > 0 (got -1.0)"},
        {one, one, prompt(25600, 0.0f), 1.0f, "LuxTTS prompt audio invalid: prompt audio is silent"},
        {one, one, prompt(127), 1.0f, "LuxTTS prompt audio invalid: prompt too short for one mel frame"},
        {Ids(100, 5), Ids(156, 5), prompt(), 1.0f,
         "LuxTTS input exceeds the fixed CoreML shape bucket: prompt + text tokens 256 + pad slot > 256"},
        // 469 prompt frames and ceil(469 / 0.844) = 556 more.
        {one, one, prompt(120000), 0.844f,
         "LuxTTS input exceeds the fixed CoreML shape bucket: features length 1025 > 1024 frames (shorter "
         "text "
         "or shorter prompt required)"},
        {Ids(100, 5), one, prompt(), 1.0f,
         "LuxTTS tokenizer failure: estimated only 1 generated frames \u2014 text too short"},
        {one, one, prompt(), 0.18f,
         "LuxTTS input exceeds the fixed CoreML shape bucket: generated frames 556 exceed the largest "
         "vocoder "
         "bucket (555)"},
        {one, Ids{1LL << 31}, prompt(), 1.0f,
         "LuxTTS tokenizer failure: token id 2147483648 does not fit the model input"},
        // A tiny speed saturates the frame count instead of overflowing it.
        {one, one, prompt(), 1e-30f,
         "LuxTTS input exceeds the fixed CoreML shape bucket: features length 9223372036854775807 > 1024 "
         "frames "
         "(shorter text or shorter prompt required)"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(failure(item.promptIds, item.textIds, item.audio, item.speed).description(),
                  item.description);
    }
    // Checked after all the cases: not one of them may have reached the first model.
    EXPECT_TRUE(models_.textEncoder().calls().empty());
}

TEST_F(LuxTtsSynthesizerTest, TheLimitsThemselvesAreAccepted) {
    struct Case {
        Ids promptIds;
        Ids textIds;
        std::size_t samples;
        float speed;
        std::int64_t generated;
        std::string vocoder;
    };
    // The near side of the same limits: 255 tokens plus the pad slot make 256, ceil(469 / 0.8455)
    // = 555 brings the total to exactly 1024, and two generated frames are the fewest allowed.
    // ceil(100 / 0.355) = 282 still fits the small bucket, while ceil(100 / 0.3535) = 283 moves to
    // the large one.
    for (const Case& item : std::vector<Case>{{Ids(100, 5), Ids(155, 5), 25600, 1.0f, 155, "Vocoder282"},
                                              {Ids{5}, Ids{5}, 120000, 0.8455f, 555, "Vocoder555"},
                                              {Ids(100, 5), Ids(2, 5), 25600, 1.0f, 2, "Vocoder282"},
                                              {Ids{5}, Ids{5}, 25600, 0.355f, 282, "Vocoder282"},
                                              {Ids{5}, Ids{5}, 25600, 0.3535f, 283, "Vocoder555"}}) {
        const LuxTtsSynthesisResult result =
            run(item.promptIds, item.textIds, prompt(item.samples), item.speed);
        EXPECT_EQ(result.generatedFrames, item.generated);
        EXPECT_EQ(result.featuresLength, result.promptFrames + item.generated);
        const std::string line = logLines("LuxTtsSynthesizer").back();
        // substr(7) drops "Vocoder" and leaves the bucket size that the log prints.
        EXPECT_NE(line.find("(bucket " + item.vocoder.substr(7) + ")"), std::string::npos) << line;
    }
    const std::vector<std::string> loads = logLines("LuxTtsModelStore");
    // Five runs share the store, so each vocoder is loaded once and then reused.
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "Loaded vocoder/Vocoder282.mlmodelc"), 1);
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "Loaded vocoder/Vocoder555.mlmodelc"), 1);
}

TEST_F(LuxTtsSynthesizerTest, TheStagesGetTheirInputsAndTheSolverUpdatesBetweenPasses) {
    // 100 prompt frames, 2 + 1 tokens: F = 100 + 50 = 150, G = 50.
    const LuxTtsSynthesisResult result = run(Ids{3, 4}, Ids{7}, prompt());
    EXPECT_EQ(result.promptFrames, 100);
    EXPECT_EQ(result.generatedFrames, 50);
    EXPECT_EQ(result.featuresLength, 150);
    EXPECT_EQ(result.sampleRate, 48000);

    const std::vector<double> tokens = recorded(models_.textEncoder(), 0, "tokens");
    // Prompt ids come first, then text ids, then pad id 0 up to the fixed length.
    EXPECT_EQ(std::vector<double>(tokens.begin(), tokens.begin() + 4), (std::vector<double>{3, 4, 7, 0}));
    const std::vector<double> tokenMask = recorded(models_.textEncoder(), 0, "padding_mask");
    // The mask marks padding: 0 for a real token, 1 from the first unused slot on. The frame mask
    // below follows the same rule.
    EXPECT_EQ(tokenMask[2], 0.0);
    EXPECT_EQ(tokenMask[3], 1.0);

    const auto calls = models_.fmDecoder().calls();
    ASSERT_EQ(calls.size(), 4U);
    // The even steps 0, 1/4, 1/2 and 3/4 after the shift of 0.5; the last pass goes from 0.6 to 1.
    const std::vector<float> times{0.0f, 1.0f / 7.0f, 1.0f / 3.0f, 0.6f};
    const std::vector<double> text = calls[0].inputs.at("text_condition").values;
    // 150 frames over 3 tokens: 50 each, token row values id + c / 1000.
    EXPECT_FLOAT_EQ(text[49 * 100 + 2], 3.002f);
    EXPECT_FLOAT_EQ(text[50 * 100], 4.0f);
    EXPECT_FLOAT_EQ(text[149 * 100 + 99], 7.099f);
    EXPECT_EQ(text[150 * 100], 0.0);
    const std::vector<std::vector<float>> mel = LuxTtsMelExtractor().extract(prompt());
    const std::vector<double> speech = calls[0].inputs.at("speech_condition").values;
    // The decoder works on mel values scaled by 0.1. Only the 100 prompt frames carry speech, and
    // the frames to be generated are zero.
    EXPECT_FLOAT_EQ(speech[99 * 100 + 50], mel[99][50] * 0.1f);
    EXPECT_EQ(speech[100 * 100], 0.0);
    const std::vector<double> frameMask = calls[0].inputs.at("padding_mask").values;
    EXPECT_EQ(frameMask[149], 0.0);
    EXPECT_EQ(frameMask[150], 1.0);
    EXPECT_EQ(calls[0].inputs.at("guidance_scale").values, std::vector<double>{3.0});

    const std::vector<double> first = calls[0].inputs.at("x").values;
    // Fixed values for seed 42: a change in the generator or in the order of its draws would alter
    // the voice output for a given seed, and shows here.
    EXPECT_NEAR(first[0], 0.414720, 1e-6);
    EXPECT_NEAR(first[1], -0.891886, 1e-6);
    EXPECT_NEAR(first[2], 1.729593, 1e-6);
    // Noise fills only the 150 frames in use; the rest of the fixed 1024 stays zero.
    EXPECT_EQ(first[150 * 100], 0.0);
    // Each pass sees the previous state moved by the velocity it answered ("v" = x + t).
    std::vector<float> state(first.begin(), first.begin() + 150 * 100);
    for (std::size_t step = 0; step < 4; ++step) {
        EXPECT_EQ(calls[step].inputs.at("t").values, std::vector<double>{times[step]}) << step;
        const std::vector<double> x = calls[step].inputs.at("x").values;
        // 997 shares no factor with the 100 channels, so the samples fall on different channels as
        // well as different frames.
        for (std::size_t i = 0; i < state.size(); i += 997) {
            ASSERT_FLOAT_EQ(static_cast<float>(x[i]), state[i]) << step << " " << i;
        }
        std::vector<float> velocity(state.size());
        for (std::size_t i = 0; i < state.size(); ++i) {
            // Rounded to float like the model's answer, so the replayed state doesn't drift from
            // the recorded one.
            velocity[i] = static_cast<float>(static_cast<float>(x[i]) + times[step]);
        }
        // Replays the update with the shared step function, so this checks what is passed between
        // stages and not the formula. The last pass has no next time in the list and ends at 1.
        anchoredEulerStepInPlace(state, velocity, times[step], step == 3 ? 1.0f : times[step + 1], step == 3);
    }
    // The vocoder hears the generated frames, channel-major and unscaled, then silence.
    const std::vector<double> vocoded = recorded(models_.vocoder(), 0, "mel");
    ASSERT_EQ(vocoded.size(), 100U * 282U);
    for (std::size_t c : {std::size_t{0}, std::size_t{37}, std::size_t{99}}) {
        for (std::size_t j : {std::size_t{0}, std::size_t{49}}) {
            // state is frame-major and the vocoder input channel-major, so generated frame j of
            // channel c moves from (100 + j) * 100 + c to c * 282 + j. The factor 10 undoes the
            // 0.1 scaling.
            EXPECT_NEAR(vocoded[c * 282 + j], 10.0f * state[(100 + j) * 100 + c], 1e-4) << c << " " << j;
        }
        // Slot 50 is the first after the generated frames and 281 the last of the bucket; both
        // must hold log silence, since 0 would be a loud value on this scale.
        EXPECT_FLOAT_EQ(static_cast<float>(vocoded[c * 282 + 50]), silence);
        EXPECT_FLOAT_EQ(static_cast<float>(vocoded[c * 282 + 281]), silence);
    }
    EXPECT_EQ(logLines("LuxTtsSynthesizer").back(),
              "LuxTTS synth: prompt 100 frames, generated 50 frames (bucket 282), 25088 samples @48kHz");
    // 50 frames give 49 hops of 512 samples at 48 kHz, the same time as 256 samples at 24 kHz.
    EXPECT_EQ(result.samples.size(), 49U * 512U);
}

TEST_F(LuxTtsSynthesizerTest, TheOutputHoldsOneHopPerGeneratedFrameLessOneOrWhatTheVocoderGave) {
    // G = 100.
    EXPECT_EQ(run(Ids{5}, Ids{5}, prompt()).samples.size(), 50688U);
    models_.setAudioLength(1000);
    // A vocoder that returns less than the expected length limits the output; nothing is padded
    // on.
    EXPECT_EQ(run(Ids{5}, Ids{5}, prompt()).samples.size(), 1000U);
}

TEST_F(LuxTtsSynthesizerTest, SeedsFixTheNoise) {
    run(Ids{5}, Ids{5}, prompt(), 1.0f, 0);
    run(Ids{5}, Ids{5}, prompt(), 1.0f, 0xDEADBEEFCAFEBABEULL);
    const std::vector<double> zero = recorded(models_.fmDecoder(), 0, "x");
    // Index 4 is the second run's first pass. Seed 0 must start from the same noise as the other
    // seed, so the two are interchangeable to callers.
    EXPECT_EQ(recorded(models_.fmDecoder(), 4, "x"), zero);
    EXPECT_NEAR(zero[0], -0.538383, 1e-6);
    EXPECT_NEAR(zero[1], 0.871572, 1e-6);
}

TEST_F(LuxTtsSynthesizerTest, QuietPromptsAreBoostedAndTheirOutputBroughtBack) {
    models_.setAudioValue(2.0);
    // rms 0.05: conditioned as a prompt of 0.1, the clipped output halved.
    const LuxTtsSynthesisResult quiet = run(Ids{5}, Ids{5}, prompt(25600, 0.05f));
    // The vocoder answers 2.0, which is clipped to 1 and then scaled by 0.05 / 0.1 = 0.5. Scaling
    // before clipping would give 1.0, so the value also fixes the order.
    EXPECT_FLOAT_EQ(quiet.samples.front(), 0.5f);
    // A constant signal has its own level as rms, so the boosted prompt must match one recorded at
    // 0.1.
    const std::vector<std::vector<float>> boosted = LuxTtsMelExtractor().extract(prompt(25600, 0.1f));
    const std::vector<double> speech = recorded(models_.fmDecoder(), 0, "speech_condition");
    for (std::size_t f : {std::size_t{0}, std::size_t{50}, std::size_t{99}}) {
        EXPECT_NEAR(speech[f * 100 + 10], boosted[f][10] * 0.1f, 1e-5) << f;
    }
    // rms 0.1: neither boosted nor scaled back.
    EXPECT_FLOAT_EQ(run(Ids{5}, Ids{5}, prompt(25600, 0.1f)).samples.front(), 1.0f);
}

TEST_F(LuxTtsSynthesizerTest, OnlyTheFirstFiveSecondsOfThePromptCount) {
    std::vector<float> longer = prompt(120001);
    // Sample 120001 lies just past five seconds at 24 kHz. It is loud enough to change both the
    // rms and the last mel frames if it were counted.
    longer.back() = 50.0f;
    run(Ids{5}, Ids{5}, prompt(120000), 0.9f);
    run(Ids{5}, Ids{5}, longer, 0.9f);
    EXPECT_EQ(recorded(models_.fmDecoder(), 4, "speech_condition"),
              recorded(models_.fmDecoder(), 0, "speech_condition"));
}

TEST_F(LuxTtsSynthesizerTest, OutputsInAnotherLayoutAreRefused) {
    // A decoder that answers "v" in float16, in a repository of its own.
    models_.setVelocityType(platform::MultiArrayDataType::float16);
    // The fixture's store has already loaded its models, so the changed output type is tested with
    // newly written files and a second store.
    const tamsel::testing::TemporaryDirectory root;
    models_.write(root.path() / "luxtts", "gpu");
    const auto store = std::make_shared<LuxTtsModelStore>(root.path(), "gpu");
    store->loadIfNeeded();
    try {
        LuxTtsSynthesizer(store).synthesize(Ids{5}, Ids{5}, prompt(), 1.0f, 42);
        FAIL() << "no error";
    } catch (const LuxTtsError& error) {
        // Shape and strides are as expected and only the element type differs; reading float16
        // data as float32 would yield garbage, so the step fails by name. The 200 frames are 100
        // of prompt and 100 generated.
        EXPECT_EQ(
            error.description(),
            "LuxTTS inference failed at FmDecoder step 0: unexpected output layout: shape [1, 1024, 100] "
            "strides [102400, 100, 1] dtype 65552 for 200\u00d7100 read");
    }
}

TEST_F(LuxTtsSynthesizerTest, AnUnloadedStoreFailsTheNextModelRead) {
    // The store unloads while the text encoder runs, as a manager's cleanup would.
    models_.textEncoder().setScript([this](const FakeModelBackend::Request& request) {
        // The encoder call in progress still finishes and returns its output. The synthesizer then
        // asks the store for the decoder, which is gone, and the run ends with notInitialized
        // instead of using a model kept from before.
        store_->unload();
        platform::DictionaryFeatureProvider outputs;
        outputs.set("token_embeds", platform::FeatureValue(request.output("token_embeds", {1, 256, 100},
                                                                          std::vector<double>(25600, 0.0))));
        return outputs;
    });
    EXPECT_EQ(failure(Ids{5}, Ids{5}, prompt()).errorCase(), LuxTtsError::Case::notInitialized);
    EXPECT_TRUE(models_.fmDecoder().calls().empty());
}

} // namespace
} // namespace sonqua
