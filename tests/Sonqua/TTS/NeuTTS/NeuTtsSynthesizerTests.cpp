/*
 * Checks the synthesis loop in three parts: the top-k sampler, the full run through prefill,
 * decode and codec, and the copying of the prefill caches into the decode state. The sampler is
 * tested alone with fixed logits and seeds. The full runs use scripted models that return chosen
 * scores for each step and record their inputs, so the tests can follow which token was fed at
 * which position. The cache tests build decode states of 28 layers and read single values back
 * after seeding. In the runs the prefill supplies the scores for the first draw, and each decode
 * call supplies those for the next.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesizer.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/Model.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesisError.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::ScriptedNeuTtsModels;
namespace TestIds = tamsel::testing::NeuTtsIds;

// One layer holds 4 × 2048 × 128 values, the shape the decode states below are built with.
constexpr std::size_t layerValues = 1048576;
constexpr std::size_t cacheValues = 28 * layerValues;

// The token of one draw, and whether the draw left the generator as it found it.
struct Draw {
    int token;
    bool generatorUntouched;
};

// Runs one sampling step on a fresh generator. A SplitMix64 draw always moves the state, so a
// state still equal to the seed proves that none was taken.
Draw draw(std::vector<float> logits, int k, float temperature = 1,
          std::optional<int> excluding = std::nullopt, std::uint64_t seed = 42) {
    SplitMix64 rng(seed);
    const int token = NeuTtsSynthesizer::sampleTopK(logits, k, temperature, excluding, rng);
    return {token, rng.state() == seed};
}

TEST(NeuTtsSamplerTest, KeepsTheHighestScoresAndDrawsOnceOverThemInSlotOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> logits;
        int k;
        float temperature;
        std::optional<int> excluding;
        int token;
        bool generatorUntouched;
    };
    // A token of -1 means that no slot was filled. In the temperature 0 row, a gap of 0.001
    // divided by 1e-6 is 1000, so the lower score has practically no weight. The infinite row
    // shows that slots are not sorted by score: the 2 displaces the 1 in slot 0 while infinity
    // stays in slot 1, so falling back to slot 0 gives index 2.
    const std::vector<Case> cases{
        {"k 1 takes the first maximum", {1, 5, 5, 2}, 1, 1, std::nullopt, 1, false},
        {"the excluded index is passed over", {1, 5, 5, 2}, 1, 1, 1, 2, false},
        {"temperature 0 as 1e-6", {0, 1, 0.999f}, 3, 0, std::nullopt, 1, false},
        {"k above the logits is clamped", {0, 3, 1}, 10, 1e-6f, std::nullopt, 1, false},
        {"k 0 is one slot", {0, 3, 1}, 0, 1, std::nullopt, 1, false},
        {"no score fills a slot: slot 0, no draw", {nan, nan}, 2, 1, std::nullopt, -1, true},
        {"only the excluded logit", {4}, 1, 1, 0, -1, true},
        {"no logits", {}, 5, 1, std::nullopt, -1, true},
        {"an infinite score sums to NaN: slot 0, no draw",
         {1, std::numeric_limits<float>::infinity(), 2},
         2,
         1,
         std::nullopt,
         2,
         true},
    };
    for (const Case& entry : cases) {
        const Draw result = draw(entry.logits, entry.k, entry.temperature, entry.excluding);
        EXPECT_EQ(result.token, entry.token) << entry.name;
        EXPECT_EQ(result.generatorUntouched, entry.generatorUntouched) << entry.name;
    }
}

TEST(NeuTtsSamplerTest, TheDrawWalksTheNormalisedWeights) {
    // Weights 1/4 and 3/4 in slot order: a draw of r at most 1/4 takes token 0.
    const std::vector<float> logits{0, std::log(3.0f)};
    int zeros = 0;
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        // A second generator with the same seed predicts the number the sampler will draw.
        SplitMix64 copy(seed);
        // The top 53 bits are scaled to a double from 0 up to 1 and then narrowed to float. The
        // comparison at 0.25 only holds if the sampler derives its number in the same way.
        const float r = static_cast<float>(static_cast<double>(copy.next() >> 11) * 0x1.0p-53);
        const int token = draw(logits, 2, 1, std::nullopt, seed).token;
        EXPECT_EQ(token, r <= 0.25f ? 0 : 1) << seed;
        zeros += token == 0 ? 1 : 0;
    }
    // Both outcomes must occur, or the loop would have tested just one side of the boundary.
    EXPECT_GT(zeros, 0);
    EXPECT_LT(zeros, 64);
}

// A repository of scripted models in a folder of the test's own, loaded without a hub.
class NeuTtsSynthesizerTest : public ::testing::Test {
protected:
    // The default argument lets the test framework construct the fixture, while a derived fixture
    // can pass other model options.
    explicit NeuTtsSynthesizerTest(ScriptedNeuTtsModels::Options options = {}) : scripted_(options) {
        scripted_.writeRepository(folder_.path() / "neutts-2e");
    }
    NeuTtsSynthesizer synthesizer() {
        // Every call loads the models again from the folder, so two runs share no synthesizer.
        return NeuTtsSynthesizer(std::make_shared<const NeuTtsModels>(NeuTtsModels::load(folder_.path())));
    }
    // With a top-k of 1 the best score always wins, so the seed only matters to tests that pass a
    // larger k.
    NeuTtsSynthesizer::Result speak(int topK = 1, std::uint64_t seed = 0) {
        return synthesizer().synthesize("a", "emily", "neutral", 1, topK, seed);
    }
    // The positions the decode model was fed, in order.
    std::vector<int> fedPositions() {
        std::vector<int> positions;
        for (const auto& call : scripted_.decode().calls()) {
            positions.push_back(static_cast<int>(call.inputs.at("cur_len").values.at(0)));
        }
        return positions;
    }
    // The prompt's real length as the prefill model received it, without the padding. It needs a
    // completed run, since at(0) throws when no call was recorded.
    int promptLength() {
        return static_cast<int>(scripted_.prefill().calls().at(0).inputs.at("input_len").values.at(0));
    }

    tamsel::testing::TemporaryDirectory folder_;
    ScriptedNeuTtsModels scripted_;
};

TEST_F(NeuTtsSynthesizerTest, DecodesUntilTheEndOfSpeechAndHandsTheCodesToTheCodec) {
    const NeuTtsSynthesizer::Result result = speak();
    // 61 draws are 60 codes and the end marker. The marker is never fed back, so the decode model
    // sees 60 tokens, at positions n to n + 59 for a prompt of n ids.
    EXPECT_EQ(result.generatedTokens, 61U);
    EXPECT_EQ(result.codeCount, 60U);
    ASSERT_EQ(result.samples.size(), 60U);
    // The scripted codec returns each code as a sample, so sample 59 shows that code 59 arrived in
    // its place.
    EXPECT_EQ(result.samples[59], 59.0f);
    const std::vector<int> positions = fedPositions();
    ASSERT_EQ(positions.size(), 60U);
    EXPECT_EQ(positions.front(), promptLength());
    EXPECT_EQ(positions.back(), promptLength() + 59);
    const auto& prefillIds = scripted_.prefill().calls().at(0).inputs.at("input_ids").values;
    // The prompt ends with the speaker's last reference code, and the ids after it are zero
    // padding.
    EXPECT_EQ(prefillIds.at(promptLength() - 1), TestIds::speechBase + 3);
    EXPECT_EQ(prefillIds.at(promptLength()), 0);
    // The token fed in the second decode call is the one from the second draw.
    EXPECT_EQ(scripted_.decode().calls().at(1).inputs.at("input_ids").values.at(0), TestIds::speechBase + 1);
}

TEST_F(NeuTtsSynthesizerTest, TheEndOfSpeechIsFirstDrawnAtThe51stDraw) {
    scripted_.setScores([this](std::size_t step, int, int) {
        // The end marker outscores the speech token at each step, and with a top-k of 1 it would
        // end the run at once. It must therefore be excluded from the first 50 draws, which leaves
        // 50 codes and the marker as the 51st token.
        std::vector<float> scores = scripted_.oneHot(TestIds::endOfSpeech, 10);
        scores[TestIds::speechBase + step % 200] = 5;
        return scores;
    });
    const NeuTtsSynthesizer::Result result = speak();
    EXPECT_EQ(result.generatedTokens, 51U);
    EXPECT_EQ(result.codeCount, 50U);
}

TEST_F(NeuTtsSynthesizerTest, DecodingStopsAtTheContextAndTheCodecTakesTheFirst2000Codes) {
    scripted_.setScores([this](std::size_t step, int, int) {
        // No step offers the end marker, so only the context limit can stop the loop.
        return scripted_.oneHot(TestIds::speechBase + static_cast<int>(step % 200));
    });
    const NeuTtsSynthesizer::Result result = speak();
    const int length = promptLength();
    const std::vector<int> positions = fedPositions();
    // Positions run from the prompt length to 2046. A prompt of 10 ids would give 2037 calls, and
    // as no end marker is drawn, the token and code counts equal the number of calls.
    ASSERT_EQ(positions.size(), static_cast<std::size_t>(2047 - length));
    EXPECT_EQ(positions.back(), 2046);
    EXPECT_EQ(result.generatedTokens, static_cast<std::size_t>(2047 - length));
    EXPECT_EQ(result.codeCount, static_cast<std::size_t>(2047 - length));
    // The code count still reports everything generated, and only the codec's input is cut. This
    // needs a prompt of at most 47 ids, because a longer one would leave fewer than 2000 codes.
    ASSERT_EQ(result.samples.size(), 2000U);
    EXPECT_EQ(result.samples[1999], 1999 % 200);
    EXPECT_EQ(scripted_.codec().calls().at(0).inputs.at("codes").shape, (std::vector<std::size_t>{1, 2000}));
}

TEST_F(NeuTtsSynthesizerTest, TokensOutsideTheSpeechRangeGiveNoSpeech) {
    scripted_.setScores([this](std::size_t step, int, int) {
        // The letter's id lies outside the speech range. It fills the 50 draws in which the end
        // marker is barred, so the run ends normally but without a single code.
        return scripted_.oneHot(step < 50 ? 'a' : TestIds::endOfSpeech);
    });
    try {
        speak();
        FAIL() << "no error";
    } catch (const NeuTtsSynthesisError& error) {
        EXPECT_EQ(error.errorCase(), NeuTtsSynthesisError::Case::noSpeechGenerated);
        EXPECT_EQ(error.description(), "The language model produced no speech tokens");
    }
}

TEST_F(NeuTtsSynthesizerTest, EqualSeedsGiveEqualDraws) {
    scripted_.setScores([this](std::size_t step, int, int) {
        std::vector<float> scores(1200, 0);
        for (int code = 0; code < 200; ++code) {
            // 200 equal scores with a top-k of 50 leave the choice to the random draw, so the
            // samples depend on the seed.
            scores[TestIds::speechBase + code] = 1;
        }
        if (step >= 80) {
            // From step 80 the marker weighs exp(29) times as much as any speech token, which in
            // practice ends the run after steps 0 to 79, that is 80 codes.
            scores[TestIds::endOfSpeech] = 30;
        }
        return scores;
    });
    const NeuTtsSynthesizer::Result first = speak(50, 7);
    const NeuTtsSynthesizer::Result second = speak(50, 7);
    const NeuTtsSynthesizer::Result other = speak(50, 8);
    EXPECT_EQ(first.samples, second.samples);
    EXPECT_EQ(first.samples.size(), 80U);
    EXPECT_NE(first.samples, other.samples);
}

class NeuTtsInt32LogitsTest : public NeuTtsSynthesizerTest {
protected:
    NeuTtsInt32LogitsTest() : NeuTtsSynthesizerTest({.logitsType = MultiArrayDataType::int32}) {}
};

TEST_F(NeuTtsInt32LogitsTest, IntegerScoresAreRefused) {
    try {
        speak();
        FAIL() << "no error";
    } catch (const NeuTtsSynthesisError& error) {
        // 131104 is the raw value of the int32 data type. The unexpected type is reported through
        // the missing-output error, in the place where an output name would stand.
        EXPECT_EQ(error.description(),
                  "Model output 'unexpected dataType 131104' missing or has unexpected type");
    }
}

// Decode states with one tensor changed, and prefill caches of either float type.
class NeuTtsSeedStateTest : public ::testing::Test {
protected:
    // Builds a decode state with a key and a value tensor for each of 28 layers. The tensor named
    // by the first argument, if there is one, gets the other type or number of positions.
    std::shared_ptr<platform::ModelState> state(const std::string& odd = "",
                                                MultiArrayDataType oddType = MultiArrayDataType::float16,
                                                std::size_t oddPositions = 2048) {
        tamsel::testing::FakeModelBundle bundle;
        for (int layer = 0; layer < 28; ++layer) {
            for (const std::string prefix : {"kv_k_", "kv_v_"}) {
                const std::string name = prefix + std::to_string(layer);
                const bool changed = name == odd;
                bundle.state(name, changed ? oddType : MultiArrayDataType::float16,
                             {1, 4, changed ? oddPositions : 2048, 128});
            }
        }
        bundle.input("input_ids", MultiArrayDataType::int32, {1, 1});
        return platform::Model::load(
                   bundle.writeCompiled(folder_.path(), "decode" + std::to_string(written_++)))
            ->makeState();
    }
    // Value i × 1,048,576 + j of the cache is (i + 1) / 4 at j = 0 and j = 1,048,575, else 0.
    static std::shared_ptr<MultiArray> cache(MultiArrayDataType type, std::size_t count = cacheValues) {
        std::shared_ptr<MultiArray> array = MultiArray::make({count}, type);
        for (std::size_t layer = 0; layer < 28; ++layer) {
            // Marking just the first and last value of a layer makes a copy that is shifted by
            // one, or that takes the wrong layer, visible. The bounds check below allows for
            // caches that are cut short.
            for (const std::size_t at : {layer * layerValues, (layer + 1) * layerValues - 1}) {
                if (at < count) {
                    array->setNumber(at, static_cast<double>(layer + 1) / 4);
                }
            }
        }
        return array;
    }
    static float stateValue(platform::ModelState& state, const std::string& name, std::size_t index) {
        float value = 0;
        // The buffer is read inside the callback, and its half floats are handled as raw 16-bit
        // values until they are converted.
        state.withMultiArray(name, [&](MultiArray& buffer) {
            platform::convertHalfToFloat(buffer.data<std::uint16_t>() + index, &value, 1);
        });
        return value;
    }
    // Returns the error's description, or a fixed text when nothing was thrown, so a call that
    // wrongly succeeds shows up as a plain string mismatch. Exceptions of other types pass
    // through.
    static std::string missingOutput(const std::function<void()>& work) {
        try {
            work();
        } catch (const NeuTtsSynthesisError& error) {
            EXPECT_EQ(error.errorCase(), NeuTtsSynthesisError::Case::missingOutput);
            return error.description();
        }
        return "no error";
    }

    tamsel::testing::TemporaryDirectory folder_;
    int written_ = 0;
};

TEST_F(NeuTtsSeedStateTest, CachesAreReadByTheirDeclaredType) {
    for (const MultiArrayDataType type : {MultiArrayDataType::float16, MultiArrayDataType::float32}) {
        const auto seeded = state();
        // Only the key cache changes type. The first pass thus mixes float16 keys with float32
        // values, which works only if each cache is read by its own type.
        NeuTtsSynthesizer::seedState(*seeded, *cache(type), *cache(MultiArrayDataType::float32));
        // Layer i carries (i + 1) / 4, so layers 0, 13 and 27 give 0.25, 3.5 and 7. Quarters of
        // this size are exact in float16, which allows comparison for equality.
        EXPECT_EQ(stateValue(*seeded, "kv_k_0", 0), 0.25f) << type.rawValue();
        EXPECT_EQ(stateValue(*seeded, "kv_k_27", 0), 7.0f) << type.rawValue();
        EXPECT_EQ(stateValue(*seeded, "kv_k_27", layerValues - 1), 7.0f) << type.rawValue();
        EXPECT_EQ(stateValue(*seeded, "kv_v_13", layerValues - 1), 3.5f) << type.rawValue();
        EXPECT_EQ(stateValue(*seeded, "kv_v_13", 1), 0.0f) << type.rawValue();
    }
}

TEST_F(NeuTtsSeedStateTest, ShortCachesAndUnfitStateTensorsAreNamed) {
    const auto full = cache(MultiArrayDataType::float16);
    // One value short is enough to be refused.
    const auto shortCache = cache(MultiArrayDataType::float16, cacheValues - 1);
    const auto seeded = state();
    EXPECT_EQ(missingOutput([&] { NeuTtsSynthesizer::seedState(*seeded, *shortCache, *full); }),
              "Model output 'kv_k' missing or has unexpected type");
    EXPECT_EQ(missingOutput([&] { NeuTtsSynthesizer::seedState(*seeded, *full, *shortCache); }),
              "Model output 'kv_v' missing or has unexpected type");
    EXPECT_EQ(missingOutput([&] {
                  NeuTtsSynthesizer::seedState(
                      *seeded, *MultiArray::make({cacheValues}, MultiArrayDataType::int32), *full);
              }),
              "Model output 'kv_k' missing or has unexpected type");
    // Nothing was written by the refused calls.
    EXPECT_EQ(stateValue(*seeded, "kv_k_0", 0), 0.0f);

    const auto wrongType = state("kv_v_5", MultiArrayDataType::float32);
    EXPECT_EQ(missingOutput([&] { NeuTtsSynthesizer::seedState(*wrongType, *full, *full); }),
              "Model output 'state tensor kv_v_5 is not dense float16' missing or has unexpected type");
    // 4 × 2047 × 128 = 1048064, one position less than a layer needs.
    const auto tooSmall = state("kv_k_27", MultiArrayDataType::float16, 2047);
    EXPECT_EQ(missingOutput([&] { NeuTtsSynthesizer::seedState(*tooSmall, *full, *full); }),
              "Model output 'state tensor kv_k_27 holds 1048064 values, fewer than 1048576' missing or has "
              "unexpected type");
    // The unfit tensor belongs to the last layer, yet layer 0 is still zero: the state tensors are
    // checked before any of them is written, so a refused call leaves no half-seeded state.
    EXPECT_EQ(stateValue(*tooSmall, "kv_k_0", 0), 0.0f);
}

} // namespace
} // namespace sonqua
