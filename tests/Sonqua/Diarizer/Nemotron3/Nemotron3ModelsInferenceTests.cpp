/*
 * Tests the layer between the diarizer's state and the model, using scripted models that record
 * the inputs they receive. A run copies chunk, cache and FIFO into reused arrays, predicts, and
 * reads the outputs back as plain float vectors. The split path projects the chunk first and packs
 * its rows behind the cache and FIFO itself, while the monolithic path hands over the parts with
 * their lengths. Predictions first try preallocated output backings and fall back to a retry
 * without them, which logs one message.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "tests/Support/ScriptedNemotron3Models.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::ScriptedNemotron3Models;

// Differs from the offline preset in the flag alone, so the geometry of 380 chunk rows and 684
// packed rows still holds.
Nemotron3Config splitOfflineConfig() {
    Nemotron3Config config = Nemotron3Config::offline();
    config.splitGraph = true;
    return config;
}

Nemotron3Models loadScripted(const ScriptedNemotron3Models& scripted, const Nemotron3Config& config) {
    return Nemotron3Models::load(config, scripted.folder(), platform::ComputeUnits::cpuOnly);
}

// One chunk of mel features whose value at index i is i modulo 997, scaled.
std::vector<float> inferenceChunk(std::size_t values) {
    std::vector<float> chunk(values);
    for (std::size_t i = 0; i < values; ++i) {
        // 997 shares no factor with the 128 or 1024 values of a row, so rows differ and a
        // misplaced one is noticed. Dividing by 64 keeps every value exact in binary, even as a
        // half float.
        chunk[i] = static_cast<float>(i % 997) / 64;
    }
    return chunk;
}

// Captures log entries for the tests that count warnings and keeps them off the console. The
// previous mirror setting is restored afterwards because it is global to the process.
class Nemotron3InferenceTest : public ::testing::Test {
protected:
    Nemotron3InferenceTest() { AppLogger::setMirrorsToConsole(false); }
    ~Nemotron3InferenceTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    std::vector<std::string> warnings() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture_.entries()) {
            // Keeps messages of this one category at error level or above, so unrelated logging
            // cannot disturb the counts.
            if (entry.category == "Nemotron3Models" && entry.type >= platform::LogType::error) {
                lines.push_back(entry.message);
            }
        }
        return lines;
    }

    // Member initializers run before the constructor body, so this holds the setting from before
    // it was switched off.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
    platform::LogCapture capture_;
};

TEST_F(Nemotron3InferenceTest, TheSplitGraphPacksTheProjectedChunkBehindCacheAndFifo) {
    ScriptedNemotron3Models::Options options;
    options.splitGraph = true;
    ScriptedNemotron3Models scripted(options);
    const Nemotron3Config config = splitOfflineConfig();
    const Nemotron3Models models = loadScripted(scripted, config);
    const Nemotron3StreamingState empty(config);
    const std::vector<float> chunk = inferenceChunk(3040 * 128);

    // 2720 mel frames are 340 encoder frames, but the array is still projected in full, giving 380
    // embedding rows. The last 40 rows lie beyond the valid length.
    const Nemotron3Models::Output output = models.runSplit(chunk, 2720, empty, config);
    EXPECT_EQ(output.chunkLength, 340);
    ASSERT_EQ(output.chunkEmbeddings.size(), 380u * 512u);
    // The scripted projection keeps the first 512 of each row's 1024 mel values.
    EXPECT_EQ(output.chunkEmbeddings[0], chunk[0]);
    // An encoder row covers 8 mel frames of 128 values, 1024 in all, of which 512 are kept. Row
    // 379 therefore starts at 379 * 1024 in the input and at 379 * 512 in the output.
    EXPECT_EQ(output.chunkEmbeddings[379 * 512 + 511], chunk[379 * 1024 + 511]);
    EXPECT_EQ(output.predictions.size(), 684u * 8u);
    // The high-resolution output has eight frames for each packed one: 684 * 8 = 5472.
    EXPECT_EQ(output.highResPredictions.size(), 5472u * 8u);

    const auto inputs = scripted.inputs();
    ASSERT_EQ(inputs.size(), 1u);
    // Valid rows get bias 0 and the other 684 - 340 = 344 get a large negative one, which shuts
    // them out of attention. The output mask carries the same split as 1 and 0.
    std::vector<float> bias(340, 0.0f);
    bias.insert(bias.end(), 344, -30000.0f);
    EXPECT_EQ(inputs[0].at("attn_bias"), bias);
    std::vector<float> mask(340, 1.0f);
    mask.insert(mask.end(), 344, 0.0f);
    EXPECT_EQ(inputs[0].at("output_mask"), mask);
    const std::vector<float>& packed = inputs[0].at("packed");
    EXPECT_EQ(std::vector<float>(packed.begin(), packed.begin() + 340 * 512),
              std::vector<float>(output.chunkEmbeddings.begin(), output.chunkEmbeddings.begin() + 340 * 512));
    // The 40 projected rows past the valid length must not reach the packed input, so everything
    // from row 340 on is zero.
    EXPECT_EQ(std::vector<float>(packed.begin() + 340 * 512, packed.end()),
              std::vector<float>(344 * 512, 0.0f));

    // With cache and FIFO frames they come first, in that order.
    Nemotron3StreamingState state(config);
    state.spkcacheLength = 2;
    state.fifoLength = 1;
    std::fill(state.spkcache.begin(), state.spkcache.begin() + 1024, 7.0f);
    std::fill(state.fifo.begin(), state.fifo.begin() + 512, 9.0f);
    // 9 mel frames round up to 2 encoder rows. Rows 0 and 1 are cache, row 2 is FIFO, rows 3 and 4
    // are the chunk, and row 5 is the first empty one.
    models.runSplit(chunk, 9, state, config);
    const std::vector<float>& second = scripted.inputs()[1].at("packed");
    // Index 1023 is the last cache value and 1024 the first FIFO value, so the border between them
    // is checked on both sides.
    EXPECT_EQ(second[1023], 7.0f);
    EXPECT_EQ(second[1024], 9.0f);
    EXPECT_EQ(second[3 * 512], chunk[0]);
    EXPECT_EQ(second[4 * 512 + 511], chunk[1024 + 511]);
    EXPECT_EQ(second[5 * 512], 0.0f);
    // 2 + 1 + 2 = 5 valid rows: index 4 is still attended to, index 5 is not.
    EXPECT_EQ(scripted.inputs()[1].at("attn_bias")[4], 0.0f);
    EXPECT_EQ(scripted.inputs()[1].at("attn_bias")[5], -30000.0f);
}

TEST_F(Nemotron3InferenceTest, RunSplitOnAMonolithicConfigurationTouchesNothing) {
    ScriptedNemotron3Models scripted;
    const Nemotron3Models models = loadScripted(scripted, Nemotron3Config::offline());
    const Nemotron3StreamingState state(Nemotron3Config::offline());
    try {
        // The chunk is all ones, so the zeros expected in the shared array below show that the
        // configuration is checked before anything is copied.
        models.runSplit(std::vector<float>(3040 * 128, 1.0f), 3040, state, Nemotron3Config::offline());
        FAIL() << "no error";
    } catch (const Nemotron3Error& error) {
        EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::invalidState);
        EXPECT_EQ(std::string(error.what()),
                  "Invalid Nemotron 3 diarization state: runSplit called on a non-split configuration");
    }
    EXPECT_EQ(scripted.calls(), 0u);
    EXPECT_EQ(Nemotron3Models::floats(*models.buffers().chunkArray), std::vector<float>(3040 * 128, 0.0f));
}

TEST_F(Nemotron3InferenceTest, TheMonolithicGraphGetsItsInputsInPlace) {
    ScriptedNemotron3Models scripted;
    const Nemotron3Config& config = Nemotron3Config::offline();
    const Nemotron3Models models = loadScripted(scripted, config);
    Nemotron3StreamingState state(config);
    state.spkcacheLength = 3;
    state.fifoLength = 2;
    state.fifo[0] = 4.0f;

    struct LengthCase {
        std::int64_t mel;
        std::int64_t encoder;
    };
    // Encoder length is the mel length divided by 8, rounded up: 8 frames give 1 and 9 give 2.
    // Rounding down would lose a partly filled last row.
    for (const LengthCase& lengths :
         {LengthCase{0, 0}, LengthCase{1, 1}, LengthCase{8, 1}, LengthCase{9, 2}}) {
        EXPECT_EQ(models.run(std::vector<float>(10, 2.0f), lengths.mel, state, config).chunkLength,
                  lengths.encoder);
    }
    auto inputs = scripted.inputs();
    ASSERT_EQ(inputs.size(), 4u);
    // The graph receives the mel length 9, not the encoder length 2 that the run returns, while
    // cache and FIFO lengths are given in encoder rows.
    EXPECT_EQ(inputs[3].at("chunk_lengths"), std::vector<float>{9});
    EXPECT_EQ(inputs[3].at("spkcache_lengths"), std::vector<float>{3});
    EXPECT_EQ(inputs[3].at("fifo_lengths"), std::vector<float>{2});
    EXPECT_EQ(inputs[3].at("fifo")[0], 4.0f);
    // A short chunk fills the front and zeros the rest; a long one is cut to the array.
    std::vector<float> expected(3040 * 128, 0.0f);
    std::fill_n(expected.begin(), 10, 2.0f);
    EXPECT_EQ(inputs[3].at("chunk"), expected);
    // Five values more than the array holds: the copy must stop at 3040 * 128 and not write past
    // its end.
    const Nemotron3Models::Output output = models.run(inferenceChunk(3040 * 128 + 5), 3040, state, config);
    EXPECT_EQ(scripted.inputs()[4].at("chunk"), inferenceChunk(3040 * 128));
    EXPECT_EQ(output.chunkEmbeddings.size(), 380u * 512u);
    // Chunk rows come after the three cache and two FIFO rows; the rest is silent.
    EXPECT_EQ(output.predictions[5 * 8], 0.05f);
    EXPECT_EQ(output.predictions[4 * 8], 0.0f);
}

// Reading back must follow the array's strides and element type. A plain copy of the storage would
// be right for dense float32 and would mix padding or raw bits into the result elsewhere.
TEST_F(Nemotron3InferenceTest, OutputsAreReadBackWhateverTheirLayout) {
    auto dense = MultiArray::make({1, 684, 8}, MultiArrayDataType::float16);
    auto padded = ANEMemoryUtils::createAlignedArray({1, 684, 8}, MultiArrayDataType::float16, true,
                                                     ANEMemoryUtils::RowLayout::tiled);
    // Rows of 8 values are stored 16 apart, so half of the padded storage is filler. The check
    // makes sure that this case really is padded.
    ASSERT_EQ(padded->strides()[1], 16u);
    for (std::size_t i = 0; i < 684 * 8; ++i) {
        dense->setNumber(i, static_cast<double>(i % 100) / 4);
        padded->setNumber(i, static_cast<double>(i % 100) / 4);
    }
    const std::vector<float> values = Nemotron3Models::floats(*dense);
    ASSERT_EQ(values.size(), 5472u);
    // 5471 % 100 = 71, and 71 / 4 = 17.75 survives the trip through half precision unchanged.
    EXPECT_EQ(values[5471], platform::halfToFloat(platform::floatToHalf(71.0f / 4)));
    EXPECT_EQ(Nemotron3Models::floats(*padded), values);

    auto ints = MultiArray::make({2, 3}, MultiArrayDataType::int32);
    auto doubles = MultiArray::make({3, 2, 2}, MultiArrayDataType::float64);
    for (std::size_t i = 0; i < 12; ++i) {
        if (i < 6) {
            ints->setNumber(i, static_cast<double>(i) - 2);
        }
        doubles->setNumber(i, static_cast<double>(i) / 2);
    }
    EXPECT_EQ(Nemotron3Models::floats(*ints), (std::vector<float>{-2, -1, 0, 1, 2, 3}));
    EXPECT_EQ(Nemotron3Models::floats(*doubles)[11], 5.5f);
    // A leading dimension above 1 over dense float32 storage: one row.
    auto floats32 = MultiArray::make({2, 2}, MultiArrayDataType::float32);
    floats32->setNumber(3, 1.5);
    EXPECT_EQ(Nemotron3Models::floats(*floats32), (std::vector<float>{0, 0, 0, 1.5f}));
    // A column view (last stride 2) is read element by element.
    auto column = MultiArray::view(*floats32, 1, {2}, {2});
    EXPECT_EQ(Nemotron3Models::floats(*column), (std::vector<float>{0, 1.5f}));
}

TEST_F(Nemotron3InferenceTest, RefusedBackingsAreDroppedAfterOneWarning) {
    ScriptedNemotron3Models::Options options;
    options.acceptsOutputBackings = false;
    options.outputType = MultiArrayDataType::float16;
    ScriptedNemotron3Models scripted(options);
    const Nemotron3Config& config = Nemotron3Config::offline();
    const Nemotron3Models models = loadScripted(scripted, config);
    const Nemotron3StreamingState state(config);
    const Nemotron3Models::Output first = models.run(std::vector<float>(3040 * 128), 3040, state, config);
    // The second run must go straight to a prediction without backings. Trying them again would
    // log a second message and waste a call on every chunk.
    const Nemotron3Models::Output second = models.run(std::vector<float>(3040 * 128), 3040, state, config);
    // 0.05 has no exact half-float form, so the expected value takes the same rounding trip as the
    // float16 output.
    const float silent = platform::halfToFloat(platform::floatToHalf(0.05f));
    EXPECT_EQ(first.predictions[0], silent);
    EXPECT_EQ(second.highResPredictions[0], silent);
    EXPECT_EQ(second.chunkEmbeddings[512], 1.0f);
    const auto lines = warnings();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Output backings rejected (")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("); retrying without them")) << lines[0];
    // Emptying the options is what makes the refusal last beyond the first run.
    EXPECT_TRUE(models.buffers().predictionOptions.outputBackings.empty());

    // A model that accepts them writes into the backings.
    ScriptedNemotron3Models accepting;
    const Nemotron3Models bound = loadScripted(accepting, config);
    bound.run(std::vector<float>(3040 * 128), 3040, state, config);
    // The value is read from the backing itself, not from the returned output, which proves that
    // the model wrote into it. The comparison uses 0.05f widened to double, since 0.05 as a double
    // would differ.
    EXPECT_EQ(bound.buffers().hiresBacking->number(0), static_cast<double>(0.05f));
    // Still the one message from the refusing model; the accepting one added none.
    EXPECT_EQ(warnings().size(), 1u);
}

TEST_F(Nemotron3InferenceTest, AFailingPredictionWithoutBackingsPassesItsError) {
    ScriptedNemotron3Models scripted;
    const Nemotron3Config& config = Nemotron3Config::offline();
    const Nemotron3Models models = loadScripted(scripted, config);
    // One failure for the attempt with backings and one for the retry. With a single failure the
    // retry would succeed and the run would return normally.
    scripted.failNext(2);
    const Nemotron3StreamingState state(config);
    // With backings: one warning, then the retry's error.
    EXPECT_THROW(models.run(std::vector<float>(16), 16, state, config), std::runtime_error);
    EXPECT_EQ(warnings().size(), 1u);
    // Failed attempts count as calls, so 2 shows that there is exactly one retry and no further
    // loop.
    EXPECT_EQ(scripted.calls(), 2u);
}

} // namespace
} // namespace sonqua
