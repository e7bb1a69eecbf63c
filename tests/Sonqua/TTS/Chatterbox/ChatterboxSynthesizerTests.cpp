/*
 * Runs the synthesizer against scripted models that record their inputs, so a test can check what
 * each stage was fed as well as what came out. The fixture loads four model bundles, a tokenizer
 * and small made-up tables whose values reveal their row. Data goes from text through one prefill
 * call, a decode step per token fed back, the flow and the vocoder, with one seeded generator
 * behind the random draws. Tests set the scripted plan of tokens first, then run, then read the
 * recorded calls. The last three tests call the sampling function directly.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxSynthesizer.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "tests/Support/ChatterboxAssetFiles.h"
#include "tests/Support/ScriptedChatterboxModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::FakeModelBackend;
using tamsel::testing::ScriptedChatterboxModels;
using Stage = ScriptedChatterboxModels::Stage;

// The tables are far narrower than the 1024 values that a row of the model inputs holds, so
// whatever the synthesizer does not fill shows up as zeros.
constexpr std::size_t width = 4;

SafetensorsTable table(std::size_t rows, std::size_t cols,
                       const std::function<float(std::size_t, std::size_t)>& value) {
    SafetensorsTable result{rows, cols, std::vector<float>(rows * cols)};
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            result.values[r * cols + c] = value(r, c);
        }
    }
    return result;
}

// Conditioning values run -1, -2, -3 and so on, so they cannot be mistaken for zero padding or for
// the positive text and speech rows. The features have two rows of 80 values for each prompt
// token.
ChatterboxTables::Voice voiceOf(std::size_t condRows, std::size_t promptTokens) {
    ChatterboxTables::Voice voice;
    voice.condEmb = table(condRows, width, [](std::size_t r, std::size_t c) {
        return -1.0f - static_cast<float>(r * width + c);
    });
    for (std::size_t index = 0; index < promptTokens; ++index) {
        voice.promptTokens.push_back(static_cast<int>(3000 + index));
    }
    voice.promptFeat = table(2 * promptTokens, 80,
                             [](std::size_t r, std::size_t c) { return 0.5f + static_cast<float>(r + c); });
    voice.embedding.assign(192, 0.25f);
    return voice;
}

// Scripted stages over narrow tables: text_emb r + c/8, text_pos 1000 + r, speech_emb 10000 + r,
// speech_pos r/4 (every value exact in a float).
class ChatterboxSynthesizerTest : public ::testing::Test {
protected:
    ChatterboxSynthesizerTest() { load(); }

    // Each call writes to a new numbered folder, so a test can load again without overwriting
    // bundles it loaded before. `omitted` lists, by stage, the outputs its bundle is to lack.
    void load(const std::map<Stage, std::set<std::string>>& omitted = {}, std::size_t promptTokens = 3) {
        const std::filesystem::path folder = folder_.path() / std::to_string(loads_++);
        scripted_.writeBundles(folder, omitted);
        const auto& names = scripted_.geometry().fileNames;
        // The file names come in the order prefill, decode, flow, vocoder; a swapped index would
        // put a bundle in the wrong stage.
        models_.prefill = platform::Model::load(folder / names[0]);
        models_.decode = platform::Model::load(folder / names[1]);
        models_.flow = platform::Model::load(folder / names[2]);
        models_.vocoder = platform::Model::load(folder / names[3]);
        tamsel::testing::writeFile(folder / "tokenizer.json", tamsel::testing::chatterboxTokenizerJson());
        models_.tokenizer = std::make_shared<const ChatterboxTokenizer>(folder / "tokenizer.json");
        models_.tables.textEmb = table(800, width, [](std::size_t r, std::size_t c) {
            return static_cast<float>(r) + static_cast<float>(c) / 8;
        });
        models_.tables.textPos =
            table(256, width, [](std::size_t r, std::size_t) { return 1000.0f + static_cast<float>(r); });
        // Ids up to 8193 need a row here, since tokens that are not speech are embedded and fed
        // back too.
        models_.tables.speechEmb =
            table(8194, width, [](std::size_t r, std::size_t) { return 10000.0f + static_cast<float>(r); });
        models_.tables.speechPos =
            table(1024, width, [](std::size_t r, std::size_t) { return static_cast<float>(r) / 4; });
        models_.voice = voiceOf(2, promptTokens);
    }

    // The sampling settings are fixed, so runs differ only by text, language, seed and the
    // scripted plan. A new synthesizer is built each time over the same models.
    ChatterboxSynthesizer::Result run(std::string_view text = "a", std::string_view language = "en",
                                      std::uint64_t seed = 7) const {
        return ChatterboxSynthesizer(models_, {.layerCount = 2, .layerElements = 8})
            .synthesize(text, language, 0.5f, 0.8f, 2.0f, 0.05f, 1.0f, seed);
    }

    // Returns a copy of the error, so a test can look at its case, counts and text. A run that
    // succeeds is reported as a test failure, and the error returned then only lets the test go on
    // to its next check.
    ChatterboxError failure(std::string_view text = "a", std::string_view language = "en") const {
        try {
            run(text, language);
        } catch (const ChatterboxError& error) {
            return error;
        }
        ADD_FAILURE() << "no error";
        return ChatterboxError::processingFailed("none");
    }

    // Recorded calls add up over the runs of a test. The list is a copy, so one taken before a run
    // does not grow with it.
    std::vector<FakeModelBackend::Call> calls(Stage stage) { return scripted_.backend(stage).calls(); }
    static std::vector<double> input(const FakeModelBackend::Call& call, const std::string& name) {
        return call.inputs.at(name).values;
    }
    // Ids go from 100 to 6099 at most, below the non-speech ids from 6561 up, so each one counts
    // as speech. They repeat only after 6000 entries.
    std::vector<int> distinctPlan(std::size_t count) const {
        std::vector<int> plan;
        for (std::size_t index = 0; index < count; ++index) {
            plan.push_back(static_cast<int>(100 + index % 6000));
        }
        return plan;
    }

    // Declared before the models so that it is destroyed after them: the folder outlives what was
    // loaded from it.
    tamsel::testing::TemporaryDirectory folder_;
    ScriptedChatterboxModels scripted_;
    ChatterboxModels models_;
    int loads_ = 0;
};

TEST_F(ChatterboxSynthesizerTest, TheTextMustFitThePrefillWindow) {
    // "[en]", 248 letters and "." between the start and stop ids, two conditioning rows: L = 256.
    // The end of speech stays forbidden over so long a text: generation runs into the flow bucket.
    EXPECT_EQ(failure(std::string(248, 'b')).errorCase(), ChatterboxError::Case::generationTooLong);
    EXPECT_EQ(input(calls(Stage::prefill).front(), "input_len"), std::vector<double>{256});
    const std::size_t prefills = calls(Stage::prefill).size();
    // One more letter gives 1 + 1 + 249 + 1 + 1 = 253 tokens. The window of 256 less two
    // conditioning rows and two speech-start rows leaves 252.
    const ChatterboxError error = failure(std::string(249, 'b'));
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::textTooLong);
    EXPECT_EQ(error.tokens(), 253);
    EXPECT_EQ(error.max(), 252);
    EXPECT_TRUE(
        error.description().starts_with("Text tokenizes to 253 BPE tokens but the usable budget is 252 ("));
    // The earlier run has already called the prefill, so an unchanged count is what shows that
    // this text was refused before any model ran.
    EXPECT_EQ(calls(Stage::prefill).size(), prefills);
}

// A word of 100,000 letters is refused with its exact count before any model runs, quickly enough:
// its merges once took minutes.
TEST_F(ChatterboxSynthesizerTest, AnUnbrokenWordOfAHundredThousandLettersIsRefusedWithItsCount) {
    std::string word;
    for (int stem = 0; stem < 25000; ++stem) {
        word += "hell";
    }
    // The start id, "[en]", 25,000 times "hell", "." and the stop id.
    const ChatterboxError error = failure(word);
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::textTooLong);
    EXPECT_EQ(error.tokens(), 25004);
    EXPECT_EQ(error.description(), "Text tokenizes to 25004 BPE tokens but the usable budget is 252 (the "
                                   "prefill window minus the voice's conditioning); split the text");
    EXPECT_TRUE(calls(Stage::prefill).empty());
}

TEST_F(ChatterboxSynthesizerTest, LanguagesAreTakenInLowerCase) {
    scripted_.plan = {100};
    EXPECT_NO_THROW(run("a", "FR"));
    // Two conditioning rows, five text ids and the speech start twice.
    EXPECT_EQ(input(calls(Stage::prefill).back(), "input_len"), std::vector<double>{2 + 5 + 2});
    const ChatterboxError error = failure("a", "JA");
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::unsupportedLanguage);
    EXPECT_EQ(error.text(), "ja");
    EXPECT_EQ(calls(Stage::prefill).size(), 1U);
}

TEST_F(ChatterboxSynthesizerTest, TheBudgetStopsAtAThousandTokensOrTheCacheEnd) {
    // L = 2 + 5 + 2 = 9: a thousand draws, then more speech than the flow takes.
    scripted_.plan = distinctPlan(1200);
    // The plan is longer than a thousand tokens, so the limit ends the generation and not the
    // script.
    ChatterboxError error = failure();
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::generationTooLong);
    EXPECT_EQ(error.tokens(), 1000);
    // The flow takes 500 tokens and the voice's prompt uses 3 of them, which leaves 497.
    EXPECT_EQ(error.max(), 497);
    EXPECT_EQ(calls(Stage::decode).size(), 1000U);
    // L = 256: 767 draws, and the 767th prediction is made but not sampled.
    const std::size_t before = calls(Stage::decode).size();
    error = failure(std::string(248, 'b'));
    EXPECT_EQ(error.tokens(), 767);
    EXPECT_EQ(calls(Stage::decode).size() - before, 767U);
    EXPECT_TRUE(calls(Stage::flow).empty());
}

TEST_F(ChatterboxSynthesizerTest, AFirstStopTokenMeansNoSpeech) {
    // No plan is set, so the very first draw ends the speech and no decode step follows the
    // prefill.
    const ChatterboxError error = failure();
    EXPECT_EQ(error.description(), "Chatterbox synthesis failed: no speech tokens generated");
    EXPECT_TRUE(calls(Stage::decode).empty());
}

TEST_F(ChatterboxSynthesizerTest, NonSpeechTokensAreFedBackButNeverSpoken) {
    scripted_.plan = {100, 6561, 101, 6563, 8193, 102};
    const ChatterboxSynthesizer::Result result = run();
    // Only 100, 101 and 102 are spoken. All six planned tokens are fed back, and a seventh draw
    // meets the stop token, so there are seven draws but six decode calls. The first draw comes
    // from the prefill's output.
    EXPECT_EQ(result.speechTokenCount, 3);
    EXPECT_EQ(result.decodeSteps, 7);
    EXPECT_EQ(calls(Stage::decode).size(), 6U);
    const std::vector<double> tokens = input(calls(Stage::flow).front(), "tokens");
    EXPECT_EQ(std::vector<double>(tokens.begin(), tokens.begin() + 7),
              (std::vector<double>{3000, 3001, 3002, 100, 101, 102, 0}));
    // Step 1 fed 6561 at position row 2, in both batch rows.
    const std::vector<double> step = input(calls(Stage::decode)[1], "inputs_embeds");
    // Row 6561 of the speech table gives 16561, and position row 2 adds 2 / 4 = 0.5. The second
    // batch row starts 1024 values on.
    EXPECT_EQ(step[0], 10000 + 6561 + 0.5);
    EXPECT_EQ(step[1024 + 3], 10000 + 6561 + 0.5);
    EXPECT_EQ(step[4], 0);
}

TEST_F(ChatterboxSynthesizerTest, PromptAndSpeechTokensMustFitTheFlowBucket) {
    // A prompt of 480 tokens leaves 20 of the flow's 500, so 21 speech tokens fail and 20 pass.
    // The reported count covers the speech tokens alone, without the prompt.
    load({}, 480);
    scripted_.plan = distinctPlan(21);
    const ChatterboxError error = failure();
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::generationTooLong);
    EXPECT_EQ(error.tokens(), 21);
    EXPECT_EQ(error.max(), 20);
    EXPECT_TRUE(calls(Stage::flow).empty());
    scripted_.plan = distinctPlan(20);
    EXPECT_EQ(run().speechTokenCount, 20);
}

TEST_F(ChatterboxSynthesizerTest, ThePrefillHoldsConditioningTextAndTheSpeechStartTwice) {
    scripted_.plan = {100, 101};
    run();
    // "[en]a." gives 700, 10, 43 between 255 and 0.
    const std::vector<int> ids{255, 700, 10, 43, 0};
    std::vector<double> conditioned;
    std::vector<double> unconditioned;
    for (std::size_t value = 0; value < 2 * width; ++value) {
        conditioned.push_back(-1.0 - static_cast<double>(value));
    }
    // Both batch rows share the voice's conditioning and differ only in the text that follows.
    unconditioned = conditioned;
    // The unconditioned row drops the text embedding and keeps the position. For id 700 at j = 1
    // and c = 2 the conditioned value is 700 + 0.25 + 1000 + 1 = 1701.25, and the unconditioned
    // one is 1001.
    for (std::size_t j = 0; j < ids.size(); ++j) {
        for (std::size_t c = 0; c < width; ++c) {
            conditioned.push_back(ids[j] + c / 8.0 + 1000 + j);
            unconditioned.push_back(1000.0 + j);
        }
    }
    // Both copies of the speech start use position row 0, which adds nothing, so each value is
    // 16561.
    for (int twice = 0; twice < 2; ++twice) {
        for (std::size_t c = 0; c < width; ++c) {
            conditioned.push_back(10000 + 6561);
            unconditioned.push_back(10000 + 6561);
        }
    }
    const std::vector<double> embeds = input(calls(Stage::prefill).front(), "inputs_embeds");
    const std::size_t batchRow = 256 * 1024;
    // The nine rows lie end to end at the tables' width, 36 values in all, so value 36 is the
    // first of the zero padding.
    EXPECT_EQ(std::vector<double>(embeds.begin(), embeds.begin() + conditioned.size()), conditioned);
    EXPECT_EQ(
        std::vector<double>(embeds.begin() + batchRow, embeds.begin() + batchRow + unconditioned.size()),
        unconditioned);
    EXPECT_EQ(embeds[conditioned.size()], 0.0);
    EXPECT_EQ(input(calls(Stage::prefill).front(), "input_len"), std::vector<double>{9});
    const std::vector<FakeModelBackend::Call> decodes = calls(Stage::decode);
    ASSERT_EQ(decodes.size(), 2U);
    for (std::size_t s = 0; s < decodes.size(); ++s) {
        EXPECT_TRUE(decodes[s].withState);
        EXPECT_EQ(input(decodes[s], "cur_len"), std::vector<double>{9.0 + s});
        // The speech start holds position 0, so token s goes in at position s + 1: the first step
        // gets 10100 + 0.25 and the second 10101 + 0.5, at lengths 9 and 10.
        EXPECT_EQ(input(decodes[s], "inputs_embeds")[0], 10000 + 100 + s + (s + 1) / 4.0);
    }
}

TEST_F(ChatterboxSynthesizerTest, MissingOutputsAreNamedByStage) {
    // A run reaches the stages in order, so only one stage is left incomplete at a time; a gap in
    // an earlier stage would hide the later one.
    load({{Stage::prefill, {"kv_v"}}});
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: prefill outputs missing");
    load({{Stage::decode, {"align_attn"}}});
    // One speech token is needed from here on, as a run that stops at its first draw never reaches
    // the decode stage.
    scripted_.plan = {100};
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: decode outputs missing");
    load({{Stage::flow, {"mel"}}});
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: flow output missing");
    load({{Stage::vocoder, {"audio"}}});
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: vocoder output missing");
}

TEST_F(ChatterboxSynthesizerTest, OneSeedFixesEveryDraw) {
    scripted_.plan = {100, 101, 102};
    run("a", "en", 11);
    run("a", "en", 11);
    run("a", "en", 12);
    const std::vector<FakeModelBackend::Call> flows = calls(Stage::flow);
    const std::vector<FakeModelBackend::Call> vocoders = calls(Stage::vocoder);
    EXPECT_EQ(input(flows[0], "z"), input(flows[1], "z"));
    EXPECT_EQ(input(vocoders[0], "noise"), input(vocoders[1], "noise"));
    EXPECT_NE(input(flows[0], "z"), input(flows[2], "z"));
}

TEST_F(ChatterboxSynthesizerTest, TheFlowNoiseFollowsTheSamplersDrawsAndCoversTheFramesInUse) {
    scripted_.plan = {100, 101, 102};
    const ChatterboxSynthesizer::Result result = run("a", "en", 5);
    // Replays the generator from the same seed. The order of draws is part of the contract: one
    // raw value per sampled token, the flow noise channel by channel, the phases, then the vocoder
    // noise. An extra or missing draw shifts all that come after it.
    SplitMix64 expected(5);
    for (int draw = 0; draw < result.decodeSteps; ++draw) {
        expected.next();
    }
    const std::vector<double> z = input(calls(Stage::flow).front(), "z");
    // P + N = 6: frames 0 to 11 of every channel.
    std::vector<float> firstChannel;
    for (std::size_t frame = 0; frame < 12; ++frame) {
        firstChannel.push_back(expected.nextGaussian());
    }
    EXPECT_EQ(std::vector<double>(z.begin(), z.begin() + 12),
              std::vector<double>(firstChannel.begin(), firstChannel.end()));
    // Channels are 1000 frames apart. Six tokens use two frames each, so frame 11 is the last with
    // noise and frame 12 is zero.
    for (std::size_t channel = 0; channel < 80; ++channel) {
        EXPECT_NE(z[channel * 1000 + 11], 0.0);
        EXPECT_EQ(z[channel * 1000 + 12], 0.0);
    }
    // The first channel was drawn above; the other 79 have to be consumed before the generator
    // stands at the phases.
    for (std::size_t channel = 1; channel < 80; ++channel) {
        for (std::size_t frame = 0; frame < 12; ++frame) {
            expected.nextGaussian();
        }
    }
    const std::vector<double> phases = input(calls(Stage::vocoder).front(), "phase_vec");
    // The first phase is fixed at zero and uses no draw, so the loop starts at 1.
    EXPECT_EQ(phases[0], 0.0);
    for (std::size_t harmonic = 1; harmonic < 9; ++harmonic) {
        const auto u = static_cast<float>(expected.nextDouble());
        // Spreads u from [0, 1) over -π to π: 0 gives -π and 0.5 gives 0.
        EXPECT_EQ(phases[harmonic], (u + u) * 3.1415925f - 3.1415925f);
    }
    EXPECT_EQ(static_cast<float>(input(calls(Stage::vocoder).front(), "noise")[0]), expected.nextGaussian());
    const std::vector<double> flowInputs = input(calls(Stage::flow).front(), "prompt_feat");
    EXPECT_EQ(flowInputs[0], 0.5);
    // Three prompt tokens have six feature rows of 80. The last value comes from row 5, column 79,
    // and zeros follow it.
    EXPECT_EQ(flowInputs[6 * 80 - 1], 0.5 + 5 + 79);
    EXPECT_EQ(flowInputs[6 * 80], 0.0);
    EXPECT_EQ(input(calls(Stage::flow).front(), "token_len"), std::vector<double>{6});
    EXPECT_EQ(input(calls(Stage::flow).front(), "prompt_len"), std::vector<double>{3});
}

TEST_F(ChatterboxSynthesizerTest, AFullFlowBucketHasNoZeroTail) {
    // 497 speech tokens after 3 prompt tokens fill all 500 places, and their 1000 frames reach the
    // last index, 999, of each channel.
    scripted_.plan = distinctPlan(497);
    run();
    const std::vector<double> tokens = input(calls(Stage::flow).front(), "tokens");
    EXPECT_EQ(tokens.back(), 100 + 496);
    const std::vector<double> z = input(calls(Stage::flow).front(), "z");
    EXPECT_NE(z[999], 0.0);
    EXPECT_NE(z[79 * 1000 + 999], 0.0);
}

TEST_F(ChatterboxSynthesizerTest, TheVocoderSeesTheSpeechFramesAndItsOutputIsTrimmedAndFaded) {
    scripted_.plan = {100, 101, 102};
    const ChatterboxSynthesizer::Result result = run();
    const std::vector<double> mel = input(calls(Stage::vocoder).front(), "mel");
    // The flow's mel is channel × 1000 + frame; the prompt's six frames are skipped.
    EXPECT_EQ(mel[0], 6.0);
    EXPECT_EQ(mel[5], 11.0);
    EXPECT_EQ(mel[6], 0.0);
    EXPECT_EQ(mel[79 * 1000 + 5], 79 * 1000 + 11.0);
    // Each speech token yields 960 samples, or 480 for each of its two frames.
    ASSERT_EQ(result.samples.size(), 3U * 960);
    EXPECT_EQ(result.samples[479], 0.0f);
    EXPECT_EQ(result.samples[480], 0.0f);
    // The first 480 samples are silent and the next 480 rise along half a cosine. The curve is 0
    // at sample 480, about 0.5 at 720 and exactly 1 at 959, so sample 960 is the first past the
    // fade.
    EXPECT_FLOAT_EQ(result.samples[720], (std::cos(240 * 3.1415925f / -479.0f + 3.1415925f) + 1.0f) * 0.5f);
    EXPECT_EQ(result.samples[959], 1.0f);
    EXPECT_EQ(result.samples[960], 1.0f);

    // An output shorter than the silent part is silent throughout, and one that ends inside the
    // fade is cut there. With 700 samples the last stands at step 219 of 479, about 0.43.
    scripted_.vocoderSamples = 300;
    EXPECT_EQ(run().samples, std::vector<float>(300, 0.0f));
    scripted_.vocoderSamples = 700;
    const std::vector<float> short_ = run().samples;
    ASSERT_EQ(short_.size(), 700U);
    EXPECT_EQ(short_[480], 0.0f);
    EXPECT_GT(short_[699], 0.0f);
    EXPECT_LT(short_[699], 1.0f);
}

TEST_F(ChatterboxSynthesizerTest, EveryStepOffDrawsFromThePlainSoftmax) {
    std::vector<float> logits{0.0f, std::log(2.0f), 0.0f};
    const std::vector<float> unchanged = logits;
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        SplitMix64 reference(seed);
        const auto u = static_cast<float>(reference.nextDouble());
        // The three logits give probabilities 0.25, 0.5 and 0.25. The draw walks through them in
        // index order and takes off each share it passes: u = 0.6 exceeds 0.25, the remaining 0.35
        // is within 0.5, and token 1 is drawn.
        const int expected = u <= 0.25f ? 0 : (u - 0.25f <= 0.5f ? 1 : 2);
        SplitMix64 rng(seed);
        std::vector<float> row = logits;
        EXPECT_EQ(ChatterboxSynthesizer::sample(row, std::vector<int>{1}, 1.0f, 1.0f, 0.0f, 1.0f, rng),
                  expected);
        // Sampling works on the row in place, so neutral settings have to leave it exactly as it
        // was, even with token 1 in the history. The generator must also have moved by one draw
        // only.
        EXPECT_EQ(row, unchanged);
        EXPECT_EQ(rng.state(), reference.state());
    }
}

TEST_F(ChatterboxSynthesizerTest, ThePenaltyHitsEachDistinctTokenOnce) {
    std::vector<float> logits{4.0f, 4.0f, -4.0f, 1.0f};
    SplitMix64 rng(1);
    // A penalty of 2 halves a positive logit and doubles a negative one, so both become less
    // likely: 4 turns into 2 and -4 into -8. Repeats in the history do not count again, and token
    // 9, beyond the four logits, is ignored.
    ChatterboxSynthesizer::sample(logits, std::vector<int>{1, 1, 2, 2, 9}, 1.0f, 2.0f, 0.0f, 1.0f, rng);
    EXPECT_EQ(logits, (std::vector<float>{4.0f, 2.0f, -8.0f, 1.0f}));
}

TEST_F(ChatterboxSynthesizerTest, TopPKeepsTheTokenThatCrossesWithTiesByIndex) {
    std::set<int> drawn;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SplitMix64 rng(seed);
        std::vector<float> equal{0.0f, 0.0f, 0.0f, 0.0f};
        drawn.insert(ChatterboxSynthesizer::sample(equal, std::vector<int>{}, 1.0f, 1.0f, 0.0f, 0.5f, rng));
    }
    // Four equal shares of 0.25 reach 0.5 with the second token, and among equals the lower index
    // comes first, so tokens 2 and 3 are cut.
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
    drawn.clear();
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SplitMix64 rng(seed);
        std::vector<float> row{std::log(0.25f), std::log(0.35f), std::log(0.4f)};
        drawn.insert(ChatterboxSynthesizer::sample(row, std::vector<int>{}, 1.0f, 1.0f, 0.0f, 0.5f, rng));
    }
    // By falling probability, token 2 has 0.4 and token 1 lifts the sum to 0.75. Token 1 crosses
    // the limit of 0.5 and is still kept; token 0 is cut.
    EXPECT_EQ(drawn, (std::set<int>{1, 2}));
}

} // namespace
} // namespace sonqua
