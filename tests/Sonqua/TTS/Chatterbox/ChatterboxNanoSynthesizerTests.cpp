/*
 * Drives the Nano synthesizer through scripted prefill, decode, flow and vocoder stages and checks
 * what each stage is fed, where the token limits lie and how a token is sampled. The fixture's
 * load() builds a model set whose table rows carry recognisable numbers, a test sets the plan of
 * tokens to be drawn, and run() or failure() performs one synthesis. The recorded calls are then
 * compared with values worked out by hand. The last two tests call sample() directly and use no
 * stage.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoSynthesizer.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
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

constexpr std::size_t nanoWidth = 768;
constexpr float infinity = std::numeric_limits<float>::infinity();

// Fills all of row r with base + r, so a value seen in a stage's input tells its table and row:
// -99 is conditioning row 1 and 10100 is speech row 100.
SafetensorsTable rowsOf(std::size_t rows, float base) {
    SafetensorsTable table{rows, nanoWidth, std::vector<float>(rows * nanoWidth)};
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < nanoWidth; ++c) {
            table.values[r * nanoWidth + c] = base + static_cast<float>(r);
        }
    }
    return table;
}

// Scripted Nano stages over tables whose rows hold base + row: text 0 +, speech 10000 +, conditioning
// -100 +.
class ChatterboxNanoSynthesizerTest : public ::testing::Test {
protected:
    // May be called again within a test to change the capacity or the prompt length. It replaces
    // scripted_, so an earlier plan and earlier recorded calls are gone and the plan must be set
    // afterwards.
    void load(ChatterboxNanoOutputCapacity capacity = ChatterboxNanoOutputCapacity::standard,
              std::size_t prompt = 3) {
        scripted_ = std::make_unique<ScriptedChatterboxModels>(
            ScriptedChatterboxModels::nanoGeometry(static_cast<std::size_t>(capacity.flowTokenBucket())));
        // A new folder for each load keeps the bundles of an earlier one from being mixed in.
        const std::filesystem::path folder = folder_.path() / std::to_string(loads_++);
        scripted_->writeBundles(folder);
        // The names are taken in the order prefill, decode, flow, vocoder.
        const auto& names = scripted_->geometry().fileNames;
        models_.prefill = platform::Model::load(folder / names[0]);
        models_.decode = platform::Model::load(folder / names[1]);
        models_.flow = platform::Model::load(folder / names[2]);
        models_.vocoder = platform::Model::load(folder / names[3]);
        models_.capacity = capacity;
        tamsel::testing::writeFile(folder / "vocab.json", tamsel::testing::chatterboxNanoVocabJson());
        tamsel::testing::writeFile(folder / "merges.txt", tamsel::testing::chatterboxNanoMerges());
        tamsel::testing::writeFile(folder / "added.json", tamsel::testing::chatterboxNanoAddedTokensJson());
        models_.tokenizer = std::make_shared<const ChatterboxNanoTokenizer>(
            folder / "vocab.json", folder / "merges.txt", folder / "added.json");
        models_.tables.textEmb = rowsOf(50, 0.0f);
        models_.tables.speechEmb = rowsOf(6563, 10000.0f);
        models_.voice.condEmb = rowsOf(2, -100.0f);
        models_.voice.promptTokens.assign(prompt, 3000);
        // Two feature frames of 80 values belong to each prompt token, so the default of 3 tokens
        // gives 6 rows.
        models_.voice.promptFeat =
            SafetensorsTable{2 * prompt, 80, std::vector<float>(2 * prompt * 80, 0.5f)};
        models_.voice.embedding.assign(192, 0.25f);
    }
    ChatterboxNanoSynthesizerTest() { load(); }

    ChatterboxNanoSynthesizer::Result run(std::string_view text = "hello", std::uint64_t seed = 3) const {
        return ChatterboxNanoSynthesizer(models_, {.layerCount = 2, .layerElements = 8})
            .synthesize(text, 0.8f, 1000, 0.95f, 1.2f, seed);
    }
    // Returns the error a synthesis ends with, for tests that look at its fields. A different
    // exception type passes through and fails the test.
    ChatterboxError failure(std::string_view text = "hello") const {
        try {
            run(text);
        } catch (const ChatterboxError& error) {
            return error;
        }
        // FAIL() contains a bare return and cannot be used in a function that returns a value. The
        // placeholder below lets the test continue and report its mismatches.
        ADD_FAILURE() << "no error";
        return ChatterboxError::processingFailed("none");
    }
    // Calls add up over the runs since the last load(), so front() is the first run's call.
    std::vector<FakeModelBackend::Call> calls(Stage stage) const { return scripted_->backend(stage).calls(); }
    static std::vector<double> input(const FakeModelBackend::Call& call, const std::string& name) {
        return call.inputs.at(name).values;
    }
    static std::vector<int> distinct(std::size_t count) {
        std::vector<int> plan;
        for (std::size_t index = 0; index < count; ++index) {
            // Gives ids from 100 to 6099, with no repeat for the counts used here. All lie below
            // 6561, which the loop does not keep as speech.
            plan.push_back(static_cast<int>(100 + index % 6000));
        }
        return plan;
    }

    tamsel::testing::TemporaryDirectory folder_;
    std::unique_ptr<ScriptedChatterboxModels> scripted_;
    ChatterboxNanoModels models_;
    int loads_ = 0;
};

TEST_F(ChatterboxNanoSynthesizerTest, TheTextMustFitThePrefillWindow) {
    scripted_->plan = {100};
    // 509 full stops are 509 ids; with two conditioning rows L = 512.
    EXPECT_EQ(run(std::string(509, '.')).speechTokenCount, 4);
    EXPECT_EQ(input(calls(Stage::prefill).front(), "input_len"), std::vector<double>{512});
    // The window of 512 less two conditioning rows and the speech start leaves 509 for text. One
    // more is refused before the prefill, whose call count therefore stays at one.
    const ChatterboxError error = failure(std::string(510, '.'));
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::textTooLong);
    EXPECT_EQ(error.tokens(), 510);
    EXPECT_EQ(error.max(), 509);
    EXPECT_EQ(calls(Stage::prefill).size(), 1U);
    // Empty text is not an error, and the run still gives the planned token and three of silence.
    EXPECT_EQ(run("").speechTokenCount, 4);
}

// A word of 100,000 letters is refused with its exact count before any model runs, quickly enough:
// its merges once took minutes.
TEST_F(ChatterboxNanoSynthesizerTest, AnUnbrokenWordOfAHundredThousandLettersIsRefusedWithItsCount) {
    std::string word;
    for (int stem = 0; stem < 20000; ++stem) {
        word += "hello";
    }
    // Capitalised to "Hello…", whose "H" has no token and whose "e", "l", "l", "o" merge no further,
    // then 19,999 times "hello" and the full stop.
    const ChatterboxError error = failure(word);
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::textTooLong);
    // 4 + 19,999 + 1 = 20,004: the remains of the first word, the whole words and the full stop.
    EXPECT_EQ(error.tokens(), 20004);
    EXPECT_EQ(error.description(), "Text tokenizes to 20004 BPE tokens but the usable budget is 509 (the "
                                   "prefill window minus the voice's conditioning); split the text");
    EXPECT_TRUE(calls(Stage::prefill).empty());
}

// The flow takes 500 tokens, shared by 3 of prompt, 3 of trailing silence and the speech, which
// leaves 494. Token 495 raises the error straight away, although the plan holds 600, so there are
// 494 decode calls and the flow is not reached.
TEST_F(ChatterboxNanoSynthesizerTest, TheBudgetEndsTheLoopAtOnce) {
    scripted_->plan = distinct(600);
    ChatterboxError error = failure();
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::generationTooLong);
    EXPECT_EQ(error.tokens(), 495);
    EXPECT_EQ(error.max(), 494);
    EXPECT_EQ(calls(Stage::decode).size(), 494U);
    EXPECT_TRUE(calls(Stage::flow).empty());

    // 497 prompt tokens and 3 of silence fill all 500 places. The budget is 0 and the first token
    // is already one too many, before a decode.
    load(ChatterboxNanoOutputCapacity::standard, 497);
    scripted_->plan = {100};
    error = failure();
    EXPECT_EQ(error.tokens(), 1);
    EXPECT_EQ(error.max(), 0);
    EXPECT_TRUE(calls(Stage::decode).empty());

    // With 1000 flow tokens the same sum gives 1000 - 3 - 3 = 994.
    load(ChatterboxNanoOutputCapacity::extended, 3);
    scripted_->plan = distinct(1000);
    error = failure();
    EXPECT_EQ(error.tokens(), 995);
    EXPECT_EQ(error.max(), 994);
}

TEST_F(ChatterboxNanoSynthesizerTest, AThousandDrawsAtMostAndAFirstStopIsNoSpeech) {
    // No plan has been set, so the first draw already ends the loop.
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: no speech tokens generated");
    EXPECT_TRUE(calls(Stage::decode).empty());
    // Id 6561 is decoded like other tokens but not kept as speech. It therefore never uses up the
    // budget of 494, and the limit of 1000 draws ends the loop before the 1200 planned ones run
    // out.
    scripted_->plan = std::vector<int>(1200, 6561);
    EXPECT_EQ(failure().description(), "Chatterbox synthesis failed: no speech tokens generated");
    EXPECT_EQ(calls(Stage::decode).size(), 1000U);
}

TEST_F(ChatterboxNanoSynthesizerTest, SilenceFollowsTheSpeechIntoTheFlow) {
    scripted_->plan = {100, 6561, 101};
    const ChatterboxNanoSynthesizer::Result result = run();
    EXPECT_EQ(result.speechTokenCount, 5);
    // Counts draws, not kept tokens: the three planned ones, including the dropped 6561, and the
    // one that stops.
    EXPECT_EQ(result.decodeSteps, 4);
    EXPECT_EQ(result.samples.size(), 5U * 960);
    const std::vector<double> tokens = input(calls(Stage::flow).front(), "tokens");
    // Prompt first, then the kept speech, then three times 4299 as silence. That makes token_len 3
    // + 2 + 3 = 8, and the rest of the input is zero. The prompt adds nothing to the 5 * 960
    // output samples.
    EXPECT_EQ(std::vector<double>(tokens.begin(), tokens.begin() + 9),
              (std::vector<double>{3000, 3000, 3000, 100, 101, 4299, 4299, 4299, 0}));
    EXPECT_EQ(input(calls(Stage::flow).front(), "token_len"), std::vector<double>{8});
}

TEST_F(ChatterboxNanoSynthesizerTest, ThePrefillHoldsConditioningTextAndTheSpeechStartWithoutPositions) {
    scripted_->plan = {100, 101};
    run("hello");
    // "Hello." gives e, l, l, o (the capital is no byte of the vocabulary) and ".".
    const std::vector<double> embeds = input(calls(Stage::prefill).front(), "inputs_embeds");
    // Two conditioning rows, five text rows and speech row 6561 as the start. A position value
    // added to a row would break the exact comparison.
    const std::vector<double> rows{-100, -99, 1, 2, 2, 3, 18, 10000 + 6561};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(embeds[row * nanoWidth], rows[row]) << row;
        // The last column is checked as well, so a row written too short or shifted is noticed.
        EXPECT_EQ(embeds[row * nanoWidth + nanoWidth - 1], rows[row]) << row;
    }
    EXPECT_EQ(embeds[rows.size() * nanoWidth], 0.0);
    EXPECT_EQ(input(calls(Stage::prefill).front(), "input_len"), std::vector<double>{8});
    const std::vector<FakeModelBackend::Call> decodes = calls(Stage::decode);
    ASSERT_EQ(decodes.size(), 2U);
    for (std::size_t k = 0; k < decodes.size(); ++k) {
        // The prefill used positions 0 to 7, so the first decode writes at 8 and the next at 9,
        // each fed the speech row of the token just drawn.
        EXPECT_EQ(input(decodes[k], "cur_len"), std::vector<double>{8.0 + k});
        EXPECT_EQ(input(decodes[k], "inputs_embeds")[0], 10000.0 + 100 + k);
    }
}

TEST_F(ChatterboxNanoSynthesizerTest, TheExtendedCapacitySizesTheFlowAndVocoder) {
    load(ChatterboxNanoOutputCapacity::extended);
    scripted_->plan = {100};
    run();
    EXPECT_EQ(calls(Stage::flow).front().inputs.at("tokens").shape, (std::vector<std::size_t>{1, 1000}));
    // 1000 tokens of 960 samples each give the last dimension, whatever the length of the speech.
    EXPECT_EQ(calls(Stage::vocoder).front().inputs.at("noise").shape,
              (std::vector<std::size_t>{1, 9, 960000}));
}

TEST_F(ChatterboxNanoSynthesizerTest, NeutralValuesSwitchTheirStepOff) {
    // The softmax weights are 1, 2 and 1, with a sum of 4. A draw u scaled to r = 4u picks token 0
    // up to 1, token 1 up to 3 and token 2 above that.
    const std::vector<float> logits{0.0f, std::log(2.0f), 0.0f};
    struct Off {
        float temperature;
        int topK;
    };
    // Temperature 0 means no scaling here, not a greedy choice. A top-k of 0, of the row's length
    // or beyond it removes nothing.
    for (const Off off : {Off{0.0f, 0}, Off{1.0f, 3}, Off{1.0f, 6563}}) {
        for (std::uint64_t seed = 0; seed < 10; ++seed) {
            SplitMix64 reference(seed);
            const auto u = static_cast<float>(reference.nextDouble());
            const float r = 4.0f * u;
            const int expected = r <= 1.0f ? 0 : (r - 1.0f <= 2.0f ? 1 : 2);
            std::vector<float> row = logits;
            SplitMix64 rng(seed);
            EXPECT_EQ(ChatterboxNanoSynthesizer::sample(row, std::vector<int>{1}, off.temperature, off.topK,
                                                        1.0f, 1.0f, rng),
                      expected);
            // sample() works on the row in place, so an unchanged row proves that no step ran.
            // Equal generator states show that one draw takes exactly one nextDouble().
            EXPECT_EQ(row, logits);
            EXPECT_EQ(rng.state(), reference.state());
        }
    }
}

TEST_F(ChatterboxNanoSynthesizerTest, TopKKeepsTiesAndThePenaltyLeavesRemovedLogitsAlone) {
    std::vector<float> logits(6563, 0.0f);
    for (std::size_t i = 0; i < 990; ++i) {
        logits[i] = 5.0f;
    }
    for (std::size_t i = 990; i < 1020; ++i) {
        logits[i] = 1.0f;
    }
    SplitMix64 rng(1);
    // The 1000th largest logit is one of the thirty 1.0 values. All equal to it stay, so 1020
    // survive instead of 1000, and index 1020 with its 0.0 is the first to go.
    ChatterboxNanoSynthesizer::sample(logits, std::vector<int>{0, 1500, 1500}, 1.0f, 1000, 1.0f, 2.0f, rng);
    // The penalty of 2 halves the positive logit of a token already used: 5 / 2 = 2.5. Token 1500
    // was used too, but it has been removed and stays at minus infinity.
    EXPECT_EQ(logits[0], 2.5f);
    EXPECT_EQ(logits[1019], 1.0f);
    EXPECT_EQ(logits[1020], -infinity);
    EXPECT_EQ(logits[1500], -infinity);
    // Top-p keeps the token that reaches it.
    std::set<int> drawn;
    for (std::uint64_t seed = 0; seed < 100; ++seed) {
        // With top-p at 0.5, the first token's 0.4 is not enough. Adding 0.35 reaches 0.75, so the
        // second token stays and the third is dropped. A hundred seeds give both survivors the
        // chance to appear.
        std::vector<float> row{std::log(0.4f), std::log(0.35f), std::log(0.25f)};
        SplitMix64 generator(seed);
        drawn.insert(
            ChatterboxNanoSynthesizer::sample(row, std::vector<int>{}, 1.0f, 0, 0.5f, 1.0f, generator));
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
}

} // namespace
} // namespace sonqua
