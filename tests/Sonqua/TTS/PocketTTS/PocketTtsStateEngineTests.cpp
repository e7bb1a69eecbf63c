/*
 * Drives the engine that keeps a speech model's key and value cache as model state, using a
 * scripted two-layer model on a fake backend. The script echoes its inputs into its outputs and
 * marks the cache, so a test can tell from results, snapshots and recorded calls what the engine
 * fed and where. Prefill and frame generation share one cache and one position counter, which a
 * snapshot captures and restores together. The last tests need no model: they copy strided buffers
 * and convert voice snapshots to half precision directly.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateBuffer.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStateError.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsProcessingFailure.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using testing::processingFailure;
using Snapshot = PocketTtsStateEngine::Fp16Snapshot;

// Values in one cache buffer of shape [1, 512, 16, 64]: 512 positions with 16 * 64 = 1024 values
// each. Position p therefore starts at index p * 1024.
constexpr std::size_t bufferValues = 512 * 1024;
const auto inputType = MultiArrayDataType::float32;

// Hands back the error itself, not just its text, so that tests can check its case, buffer name
// and sizes. nullopt means nothing was thrown; other exceptions pass through.
std::optional<PocketTtsStateError> stateErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PocketTtsStateError& error) {
        return error;
    }
    return std::nullopt;
}

// A stateful model of two layers with both functions. "generate" returns the sequence plus the noise
// as the latent and the position as the logit, and marks the key buffer of layer 0 at the position;
// "prefill" returns the new position only when asked.
class ScriptedStatefulModel {
public:
    explicit ScriptedStatefulModel(bool reportsPosition,
                                   MultiArrayDataType bufferType = MultiArrayDataType::float16,
                                   bool dropsEos = false) {
        // The flags are captured by value because the backend runs this script long after the
        // constructor's parameters are gone.
        backend_.setScript([reportsPosition, dropsEos](const FakeModelBackend::Request& request) {
            const double position = request.inputs.multiArray("position")->number(0);
            platform::DictionaryFeatureProvider outputs;
            if (request.context.functionName == "prefill") {
                if (reportsPosition) {
                    // Adds the valid length and not the window size: a last window of 44 fed at
                    // position 256 reports 300, not 512.
                    const double fed = request.inputs.multiArray("valid_len")->number(0);
                    outputs.set("new_position",
                                platform::FeatureValue(request.output("new_position", {position + fed})));
                }
                return outputs;
            }
            // Marks the first of the 1024 key values belonging to this position, so a frame
            // generated at position 4 leaves 1.0 at index 4096. Snapshot tests look for these
            // marks.
            request.state->at("k_cache0")->setNumber(static_cast<std::size_t>(position) * 1024, 1.0);
            std::vector<double> latent = FakeModelBackend::values(*request.inputs.multiArray("sequence"));
            const std::vector<double> noise =
                FakeModelBackend::values(*request.inputs.multiArray("latent_init"));
            // A sum shows that both inputs arrived: a sequence of ones and noise of twos must give
            // a latent of threes.
            for (std::size_t index = 0; index < latent.size(); ++index) {
                latent[index] += noise[index];
            }
            outputs.set("latent_final", platform::FeatureValue(request.output("latent_final", latent)));
            if (!dropsEos) {
                outputs.set("is_eos", platform::FeatureValue(request.output("is_eos", {position})));
            }
            return outputs;
        });
        // Both functions declare the same four buffers, since they work on one shared state. The
        // two layers must agree with the layer count given to the engine in engine().
        const auto withStates = [bufferType](FakeModelBundle features) {
            for (int layer = 0; layer < 2; ++layer) {
                features.state("k_cache" + std::to_string(layer), bufferType, {1, 512, 16, 64})
                    .state("v_cache" + std::to_string(layer), bufferType, {1, 512, 16, 64});
            }
            return features;
        };
        FakeModelBundle prefillFeatures;
        // The conditioning window has a fixed 256 positions, so valid_len has to tell the model
        // how many of them count.
        prefillFeatures.input("conditioning", inputType, {1, 256, 1024})
            .input("valid_len", inputType, {1})
            .input("position", inputType, {1});
        // The declared outputs follow the same flags as the script, so a model that leaves an
        // output out does not declare it either.
        if (reportsPosition) {
            prefillFeatures.output("new_position", inputType, {1});
        }
        FakeModelBundle generateFeatures;
        generateFeatures.input("sequence", inputType, {1, 1, 32})
            .input("latent_init", inputType, {1, 32})
            .input("position", inputType, {1})
            .output("latent_final", inputType, {1, 32});
        if (!dropsEos) {
            generateFeatures.output("is_eos", inputType, {1});
        }
        const FakeModelBundle prefill = withStates(prefillFeatures);
        const FakeModelBundle generate = withStates(generateFeatures);
        const auto bundle = FakeModelBundle()
                                .backend(backend_.name())
                                .function("prefill", prefill)
                                .function("generate", generate)
                                .writeCompiled(folder_.path(), "pocket_state");
        // One compiled bundle is loaded twice, with the function name choosing which part each
        // model runs.
        platform::ModelConfiguration configuration;
        configuration.functionName = "prefill";
        models_.prefill = platform::Model::load(bundle, configuration);
        configuration.functionName = "generate";
        models_.generate = platform::Model::load(bundle, configuration);
    }

    PocketTtsStateEngine engine() const { return PocketTtsStateEngine(models_, 2); }
    std::vector<FakeModelBackend::Call> calls() const { return backend_.calls(); }

private:
    // Members are destroyed in reverse order, so declaring the folder first keeps its files in
    // place until the models and the backend are gone.
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend backend_;
    PocketTtsStateModels models_;
};

TEST(PocketTtsStateEngineTest, PrefillFeedsWindowsOf256AndFollowsTheReportedPosition) {
    std::vector<float> flat(300 * 1024);
    for (std::size_t index = 0; index < flat.size(); ++index) {
        // Each value is its own index, which makes a window's origin readable. The largest,
        // 307199, is still exact in a float.
        flat[index] = static_cast<float>(index);
    }
    // A model that reports no position must give the same results: the engine then has to count
    // the fed positions itself.
    for (bool reports : {false, true}) {
        const ScriptedStatefulModel model(reports);
        PocketTtsStateEngine engine = model.engine();
        // A count of zero makes no model call, even though the array holds data.
        engine.prefill(flat, 0);
        EXPECT_TRUE(model.calls().empty());
        engine.prefill(flat, 300);
        const std::vector<FakeModelBackend::Call> calls = model.calls();
        ASSERT_EQ(calls.size(), 2U);
        EXPECT_EQ(calls[0].inputs.at("valid_len").values, (std::vector<double>{256}));
        EXPECT_EQ(calls[1].inputs.at("valid_len").values, (std::vector<double>{44}));
        EXPECT_EQ(calls[1].inputs.at("position").values, (std::vector<double>{256}));
        // The second window starts at value 256 * 1024 = 262144, so the engine moved on by whole
        // positions.
        EXPECT_EQ(calls[1].inputs.at("conditioning").values[0], 262144.0);
        EXPECT_TRUE(calls[1].withState);
        EXPECT_EQ(engine.position(), 300.0F);
        // 300 + 213 = 513 is one more than the cache holds; 212 would still fit.
        EXPECT_EQ(processingFailure([&] { engine.prefill(flat, 213); }),
                  "PocketTTS KV cache capacity exceeded: position 300, requested 213 additional position(s), "
                  "capacity 512");
    }
}

TEST(PocketTtsStateEngineTest, FramesAdvanceThePositionUpToTheCapacity) {
    const ScriptedStatefulModel model(true);
    PocketTtsStateEngine engine = model.engine();
    // Restoring an empty cache at position 511 reaches the last free position without feeding 511
    // others.
    engine.reset(
        Snapshot{std::vector<std::vector<std::uint16_t>>(2, std::vector<std::uint16_t>(bufferValues)),
                 std::vector<std::vector<std::uint16_t>>(2, std::vector<std::uint16_t>(bufferValues)), 511});
    const PocketTtsStateEngine::Frame frame =
        engine.generateFrame(std::vector<float>(32, 1), std::vector<float>(32, 2));
    EXPECT_EQ(frame.latent, std::vector<float>(32, 3));
    EXPECT_EQ(frame.eosLogit, 511.0F);
    // The counter may reach 512, which means full. It is the next frame that gets refused.
    EXPECT_EQ(engine.position(), 512.0F);
    // The empty inputs do not matter: the capacity is checked first, and the call count below
    // shows that the model was not run again.
    EXPECT_EQ(processingFailure([&] { engine.generateFrame({}, {}); }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), "
              "capacity 512");
    EXPECT_EQ(model.calls().size(), 1U);

    const ScriptedStatefulModel silent(true, MultiArrayDataType::float16, true);
    PocketTtsStateEngine quiet = silent.engine();
    const std::optional<PocketTtsStateError> missing =
        stateErrorOf([&] { quiet.generateFrame(std::vector<float>(32), std::vector<float>(32)); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->errorCase(), PocketTtsStateError::missingOutput);
    EXPECT_EQ(missing->name(), "is_eos");
    // A frame with a missing output does not count: the position stays at 0, although the model
    // itself did run.
    EXPECT_EQ(quiet.position(), 0.0F);
}

TEST(PocketTtsStateEngineTest, SnapshotsRestoreTheCacheAndThePosition) {
    const ScriptedStatefulModel model(true);
    PocketTtsStateEngine engine = model.engine();
    engine.resetToZero();
    const Snapshot zero = engine.captureSnapshot();
    ASSERT_EQ(zero.kBuffers.size(), 2U);
    EXPECT_EQ(zero.kBuffers[1], std::vector<std::uint16_t>(bufferValues, 0));
    EXPECT_EQ(zero.position, 0.0F);

    // The scripted prefill leaves the buffers untouched, so this snapshot holds zeros at position
    // 3. Any later mark comes from a generated frame.
    engine.prefill(std::vector<float>(3 * 1024), 3);
    const Snapshot conditioned = engine.captureSnapshot();
    engine.generateFrame(std::vector<float>(32), std::vector<float>(32));
    engine.generateFrame(std::vector<float>(32), std::vector<float>(32));
    EXPECT_EQ(engine.position(), 5.0F);
    // The frames marked the keys at positions 3 and 4 (1.0 is 0x3C00 in half precision).
    EXPECT_EQ(engine.captureSnapshot().kBuffers[0][4 * 1024], 0x3C00);
    engine.reset(conditioned);
    // Equality covers buffers and position: the marks at positions 3 and 4 must be gone, not
    // merely hidden behind a lower counter.
    EXPECT_EQ(engine.captureSnapshot(), conditioned);
    EXPECT_EQ(engine.position(), 3.0F);

    // A snapshot without the second layer's buffers fails at them; the first layer is written.
    Snapshot partial = conditioned;
    partial.vBuffers.pop_back();
    // The conditioned snapshot has 0 here, so finding this value afterwards proves that layer 0
    // was written before the failure. A failed reset is not rolled back and leaves a mixed cache.
    partial.kBuffers[0][0] = 0x3C00;
    const std::optional<PocketTtsStateError> layout = stateErrorOf([&] { engine.reset(partial); });
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->errorCase(), PocketTtsStateError::unsupportedStateLayout);
    EXPECT_EQ(layout->name(), "v_cache1");
    EXPECT_EQ(engine.captureSnapshot().kBuffers[0][0], 0x3C00);

    Snapshot wrongSize = conditioned;
    wrongSize.kBuffers[1].pop_back();
    const std::optional<PocketTtsStateError> mismatch = stateErrorOf([&] { engine.reset(wrongSize); });
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->errorCase(), PocketTtsStateError::stateBufferMismatch);
    EXPECT_EQ(mismatch->name(), "k_cache1");
    // The expected size is that of the snapshot, 524287 after the pop, and the actual size is that
    // of the model's buffer, 524288.
    EXPECT_EQ(mismatch->expected(), bufferValues - 1);
    EXPECT_EQ(mismatch->actual(), bufferValues);

    // A position no position can be is refused, not converted.
    Snapshot lost = conditioned;
    // reset() takes the position as it is; the check comes with the next prefill or frame.
    // Converting NaN to an integer would be undefined behaviour in C++, so it has to be caught
    // before that.
    lost.position = std::nanf("");
    engine.reset(lost);
    EXPECT_EQ(processingFailure([&] { engine.prefill(std::vector<float>(1024), 1); }),
              "PocketTTS KV cache position counter is not a valid position");
    // Finite, but beyond the range of a 32-bit integer, so a test for NaN alone would not be
    // enough. This time the frame path has to refuse it.
    lost.position = 5e9F;
    engine.reset(lost);
    EXPECT_EQ(processingFailure([&] { engine.generateFrame({}, {}); }),
              "PocketTTS KV cache position counter is not a valid position");
}

TEST(PocketTtsStateEngineTest, SinglePrecisionBuffersAreAnUnsupportedLayout) {
    const ScriptedStatefulModel model(true, MultiArrayDataType::float32);
    PocketTtsStateEngine engine = model.engine();
    // Writing and reading are both covered, since each has to refuse the element type. Both stop
    // at the first buffer, k_cache0.
    for (const std::function<void()>& call : std::vector<std::function<void()>>{
             [&] { engine.resetToZero(); }, [&] { engine.captureSnapshot(); }}) {
        const std::optional<PocketTtsStateError> error = stateErrorOf(call);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), PocketTtsStateError::unsupportedStateLayout);
        EXPECT_EQ(error->name(), "k_cache0");
    }
}

TEST(PocketTtsStateEngineTest, StridedBuffersAreCopiedInRowMajorOrder) {
    // A [2, 2, 1, 3] buffer whose rows are padded to 4 values: strides 8, 4, 4, 1.
    std::vector<std::uint16_t> storage(16, 0xFFFF);
    const auto buffer = MultiArray::wrap(storage.data(), storage.size() * 2, {2, 2, 1, 3},
                                         MultiArrayDataType::float16, {8, 4, 4, 1});
    const std::vector<std::uint16_t> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Element [1, 0, 0, 2] shows the mapping: it is value number 8 in row-major order, which is 9,
    // and goes to storage index 1 * 8 + 2 = 10.
    pocket_tts_state_buffer::write(*buffer, values, "k_cache0");
    EXPECT_EQ(storage, (std::vector<std::uint16_t>{1, 2, 3, 0xFFFF, 4, 5, 6, 0xFFFF, 7, 8, 9, 0xFFFF, 10, 11,
                                                   12, 0xFFFF}));
    EXPECT_EQ(pocket_tts_state_buffer::read(*buffer, "k_cache0"), values);

    // Strided in three dimensions: neither contiguous nor four-dimensional.
    const auto threeDimensional = MultiArray::wrap(storage.data(), storage.size() * 2, {2, 2, 3},
                                                   MultiArrayDataType::float16, {8, 4, 1});
    const std::optional<PocketTtsStateError> error =
        stateErrorOf([&] { pocket_tts_state_buffer::read(*threeDimensional, "v_cache2"); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), PocketTtsStateError::unsupportedStateLayout);
    EXPECT_EQ(error->name(), "v_cache2");
}

TEST(PocketTtsStateEngineTest, VoiceSnapshotsConvertToHalfPrecisionWithTiesToEven) {
    // A voice with no cached positions still gives buffers of full size, filled with zeros,
    // because a reset needs the size of the model's buffers.
    EXPECT_EQ(PocketTtsStateEngine::fp16Snapshot(PocketTtsVoiceCacheSnapshot{{{{}, 0}}, 0}, 1),
              (Snapshot{{std::vector<std::uint16_t>(bufferValues)},
                        {std::vector<std::uint16_t>(bufferValues)},
                        0}));

    // Keys 1 + 2^-11 (halfway, to even: 1.0) then values 1 + 3 × 2^-11 (halfway, to even: 1 + 2^-9).
    PocketTtsVoiceCacheSnapshot voice{{{std::vector<float>(2 * 2048), 42}, {std::vector<float>(2 * 2048), 7}},
                                      2};
    for (auto& layer : voice.layers) {
        // Half precision steps by 2^-10 just above 1. This value lies midway between 0x3C00 and
        // 0x3C01 and goes to the even one; the values below lie midway between 0x3C01 and 0x3C02
        // and go up to 0x3C02.
        std::fill(layer.cache.begin(), layer.cache.begin() + 2048, 1.0F + std::ldexp(1.0F, -11));
        std::fill(layer.cache.begin() + 2048, layer.cache.end(), 1.0F + 3 * std::ldexp(1.0F, -11));
    }
    const Snapshot converted = PocketTtsStateEngine::fp16Snapshot(voice, 2);
    // The position comes from the first layer's offset, not from the second layer's 7 or the
    // cached length of 2.
    EXPECT_EQ(converted.position, 42.0F);
    EXPECT_EQ(converted.kBuffers[1][2047], 0x3C00);
    // Index 2047 is the last value of the two cached positions; from 2048 on the buffer is padding
    // and must be zero.
    EXPECT_EQ(converted.kBuffers[1][2048], 0);
    EXPECT_EQ(converted.vBuffers[0][0], 0x3C02);

    // The largest length that fits: 512 positions fill the buffer to its last value, with no
    // padding left.
    PocketTtsVoiceCacheSnapshot full{{{std::vector<float>(512 * 2048, 1.0F), 512}}, 512};
    EXPECT_EQ(PocketTtsStateEngine::fp16Snapshot(full, 1).vBuffers[0].back(), 0x3C00);
    // The cache still has the size for 512 positions, yet the message is about the length, so the
    // capacity is checked before the layer sizes.
    full.cacheSeqLen = 513;
    EXPECT_EQ(processingFailure([&] { PocketTtsStateEngine::fp16Snapshot(full, 1); }),
              "voice snapshot seqLen 513 exceeds capacity 512");
    // Two positions need 2 * 2 * 1024 = 4096 floats for keys and values together, so one fewer is
    // refused.
    voice.layers[1].cache.pop_back();
    EXPECT_EQ(processingFailure([&] { PocketTtsStateEngine::fp16Snapshot(voice, 2); }),
              "voice snapshot layer 1 has 4095 floats, expected 4096");
    // Layer 1 is still one float short here, but the layer count is compared first and decides the
    // message.
    EXPECT_EQ(processingFailure([&] { PocketTtsStateEngine::fp16Snapshot(voice, 6); }),
              "voice snapshot layer count 2 != model layer count 6");
}

} // namespace
} // namespace sonqua
