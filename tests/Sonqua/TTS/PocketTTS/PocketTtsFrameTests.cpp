/*
 * Runs the steps that make one audio frame against scripted fake models: the FlowLM step, the flow
 * decoder and the Mimi decoder. Each fake returns values derived from its inputs, so a test can
 * follow a number from the input through the call to the result. FlowLM and Mimi update their
 * state in place from one call to the next, and the flow decoder advances the random generator it
 * is given. Error cases compare the exact message and, where it matters, what the failed call left
 * behind.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsProcessingFailure.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using namespace PocketTtsSynthesizer;
using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using testing::processingFailure;

const auto f32 = MultiArrayDataType::float32;
// The third dimension is the capacity of 512 positions. The split layout stores the same amount as
// two arrays of [1, 512, 16, 64], one for keys and one for values.
const std::vector<std::size_t> stepCacheShape{2, 1, 512, 16, 64};

std::shared_ptr<MultiArray> filled(std::vector<std::size_t> shape, float value) {
    auto array = MultiArray::make(std::move(shape), f32);
    std::fill_n(array->data<float>(), array->count(), value);
    return array;
}

// A one-layer FlowLM step model: the transformer output repeats the sequence's first value, the
// logit is −5, the counter advances by one.
class ScriptedFlowLM {
public:
    // The flag picks one of two layouts that differ in their input and output names. The script,
    // the declared bundle and the layer keys must agree on it, or the step would look for names
    // the fake does not return.
    explicit ScriptedFlowLM(bool split) {
        // The flag is captured by value because the script runs on later predictions, after the
        // constructor has returned.
        backend_.setScript([split](const FakeModelBackend::Request& request) {
            const double position = request.inputs.multiArray("position0")->number(0);
            const double first = request.inputs.multiArray("sequence")->number(0);
            platform::DictionaryFeatureProvider outputs;
            outputs.set(split ? "transformer_out" : "out",
                        platform::FeatureValue(request.output(split ? "transformer_out" : "out",
                                                              std::vector<double>(1024, first))));
            outputs.set(split ? "is_eos" : "logit",
                        platform::FeatureValue(request.output(split ? "is_eos" : "logit", {-5})));
            outputs.set(
                split ? "new_position0" : "var_3",
                platform::FeatureValue(request.output(split ? "new_position0" : "var_3", {position + 1})));
            if (split) {
                // The caches go back as they came; the position is the one part of the state that
                // moves.
                outputs.set("new_k_cache0", platform::FeatureValue(request.inputs.multiArray("k_cache0")));
                outputs.set("new_v_cache0", platform::FeatureValue(request.inputs.multiArray("v_cache0")));
            } else {
                outputs.set("new_cache_1", platform::FeatureValue(request.inputs.multiArray("cache0")));
            }
            return outputs;
        });
        FakeModelBundle bundle;
        bundle.backend(backend_.name()).input("sequence", f32, {1, 1, 32}).input("position0", f32, {1});
        if (split) {
            bundle.input("k_cache0", f32, {1, 512, 16, 64})
                .input("v_cache0", f32, {1, 512, 16, 64})
                .output("new_k_cache0", f32, {1, 512, 16, 64})
                .output("new_v_cache0", f32, {1, 512, 16, 64})
                .output("new_position0", f32, {1})
                .output("transformer_out", f32, {1, 1, 1024})
                .output("is_eos", f32, {1, 1, 1});
        } else {
            // The BOS embedding is an input of this layout alone, which the split-layout test
            // relies on.
            bundle.input("bos_emb", f32, {32})
                .input("cache0", f32, stepCacheShape)
                .output("new_cache_1", f32, stepCacheShape)
                .output("var_3", f32, {1})
                .output("out", f32, {1, 1, 1024})
                .output("logit", f32, {1, 1, 1});
        }
        model_ = platform::Model::load(bundle.writeCompiled(folder_.path(), "flowlm_step"));
        // The split layout uses a fixed naming scheme for one layer. The other finds names such as
        // "var_3" in the model's description, so the model has to be loaded first.
        keys_ = split ? PocketTtsLayerKeys::aneKeys(1, PocketTtsLayerKeys::ModelKind::flowLM)
                      : PocketTtsLayerKeys::discover(model_->modelDescription(),
                                                     PocketTtsLayerKeys::ModelKind::flowLM, 1, "flowlm_step");
    }

    const platform::Model& model() const { return *model_; }
    const PocketTtsLayerKeys& keys() const { return keys_; }
    const FakeModelBackend& backend() const { return backend_; }

private:
    // Members are destroyed in reverse order, so the model goes before the backend and the folder
    // it was loaded from.
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend backend_;
    std::shared_ptr<platform::Model> model_;
    PocketTtsLayerKeys keys_;
};

KVCacheState atPosition(double position, bool split) {
    KVCacheState state = emptyKVCacheState(1, split);
    // Moves just the counter of the single layer and writes no cache values, which is enough to
    // reach the capacity limit without running 511 steps.
    state.positions[0]->setNumber(0, position);
    return state;
}

TEST(PocketTtsFrameTest, TheFlowLMStepTakesTheLastCachePositionAndNoMore) {
    const ScriptedFlowLM flowLM(false);
    // Positions run from 0 to 511, so this step takes the last free one and leaves the counter at
    // 512; the next step has no room.
    KVCacheState state = atPosition(511, false);
    const FlowLMStepResult result =
        runFlowLMStep(createSequenceFromLatent(std::vector<float>(32, 0.25F)),
                      createBosEmbedding(std::vector<float>(32, 1)), state, flowLM.model(), flowLM.keys());
    EXPECT_EQ(result.eosLogit, -5.0F);
    // The sequence was filled with 0.25, which a float holds exactly, and the fake repeats its
    // first value across all 1024 outputs.
    EXPECT_EQ(result.transformerOut->number(1023), 0.25);
    EXPECT_EQ(kvCachePosition(state), 512);
    EXPECT_EQ(processingFailure([&] {
                  runFlowLMStep(createNaNSequence(), createBosEmbedding(std::vector<float>(32)), state,
                                flowLM.model(), flowLM.keys());
              }),
              "PocketTTS KV cache capacity exceeded: position 512, requested 1 additional position(s), "
              "capacity 512");
    const std::vector<FakeModelBackend::Call> calls = flowLM.backend().calls();
    // One recorded call for two attempted steps: the full cache is refused before the model runs.
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_TRUE(calls[0].inputs.contains("bos_emb"));

    PocketTtsLayerKeys withoutEos = flowLM.keys();
    // With the key itself missing the error speaks of the layer keys. Below, the key is there but
    // names an output the model does not return, which gives a different message.
    withoutEos.eosLogit.reset();
    KVCacheState fresh = atPosition(0, false);
    EXPECT_EQ(processingFailure([&] {
                  runFlowLMStep(createNaNSequence(), createBosEmbedding(std::vector<float>(32)), fresh,
                                flowLM.model(), withoutEos);
              }),
              "flowlm_step layer keys missing transformer/eos outputs");
    PocketTtsLayerKeys wrongLogit = flowLM.keys();
    wrongLogit.eosLogit = "nothing";
    EXPECT_EQ(processingFailure([&] {
                  runFlowLMStep(createNaNSequence(), createBosEmbedding(std::vector<float>(32)), fresh,
                                flowLM.model(), wrongLogit);
              }),
              "Missing flowlm_step EOS logit");
}

TEST(PocketTtsFrameTest, ASplitLayoutStepGetsNoBosEmbedding) {
    const ScriptedFlowLM flowLM(true);
    KVCacheState state = atPosition(4, true);
    // The caller passes a BOS embedding for either layout; the step leaves it out of the inputs
    // here.
    runFlowLMStep(createNaNSequence(), createBosEmbedding(std::vector<float>(32)), state, flowLM.model(),
                  flowLM.keys());
    EXPECT_EQ(kvCachePosition(state), 5);
    ASSERT_EQ(flowLM.backend().calls().size(), 1U);
    EXPECT_FALSE(flowLM.backend().calls()[0].inputs.contains("bos_emb"));
}

// A fused flow decoder that returns its noise input under `outputName`, `outputValues` of them.
class EchoFlowDecoder {
public:
    explicit EchoFlowDecoder(std::string outputName = "latent_final", std::size_t outputValues = 32) {
        backend_.setScript([outputName, outputValues](const FakeModelBackend::Request& request) {
            std::vector<double> values = FakeModelBackend::values(*request.inputs.multiArray("latent_init"));
            // Cuts the 32 noise values down when a test asks for a shorter output.
            values.resize(outputValues);
            platform::DictionaryFeatureProvider outputs;
            outputs.set(outputName, platform::FeatureValue(request.output(outputName, values)));
            return outputs;
        });
        model_ = platform::Model::load(FakeModelBundle()
                                           .backend(backend_.name())
                                           .input("transformer_out", f32, {1, 1024})
                                           .input("latent_init", f32, {1, 32})
                                           .output(outputName, f32, {1, outputValues})
                                           .writeCompiled(folder_.path(), "flow_decoder_fused"));
    }

    const platform::Model& model() const { return *model_; }

private:
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend backend_;
    std::shared_ptr<platform::Model> model_;
};

TEST(PocketTtsFrameTest, FlowDecodingScalesSeededNoiseByTheTemperature) {
    // As the decoder echoes its noise, the result of flowDecode is the scaled noise itself and can
    // be compared with flowNoise directly.
    const EchoFlowDecoder decoder;
    const auto transformerOut = filled({1, 1, 1024}, 0.5F);

    SeededRNG first(42);
    SeededRNG second(42);
    const std::vector<float> noise = flowDecode(*transformerOut, 0.7F, decoder.model(), first);
    EXPECT_EQ(noise, flowDecode(*transformerOut, 0.7F, decoder.model(), second));
    SeededRNG alone(42);
    EXPECT_EQ(noise, flowNoise(alone, 0.7F));
    // Equal generators mean equal internal state, so a decode draws as much as flowNoise does and
    // nothing beyond it.
    EXPECT_EQ(alone, second);
    // The first generator has moved on by a frame, so the same call now gives other noise.
    EXPECT_NE(noise, flowDecode(*transformerOut, 0.7F, decoder.model(), first));

    // Temperature 0: zeros, and the generator still moves on by at least 64 draws.
    SeededRNG cold(42);
    const std::vector<float> zeros = flowDecode(*transformerOut, 0.0F, decoder.model(), cold);
    EXPECT_EQ(zeros, std::vector<float>(32, 0.0F));
    SeededRNG skipped(42);
    // 64 draws are two for each of the 32 values. Comparing generators shows that the draws are
    // made even when the temperature scales them to zero.
    for (int draw = 0; draw < 64; ++draw) {
        skipped.nextBounded(16777217);
    }
    EXPECT_EQ(cold, skipped);

    // Standard deviation sqrt(temperature), roughly, over many frames.
    SeededRNG many(7);
    double sumOfSquares = 0;
    for (int frame = 0; frame < 200; ++frame) {
        for (float value : flowNoise(many, 0.49F)) {
            sumOfSquares += static_cast<double>(value) * value;
        }
    }
    // 200 frames of 32 values make 6400, and sqrt(0.49) is 0.7. Scaling by the temperature itself
    // would give about 0.49, far outside the tolerance. The fixed seed makes the outcome
    // repeatable.
    EXPECT_NEAR(std::sqrt(sumOfSquares / 6400), 0.7, 0.05);
}

TEST(PocketTtsFrameTest, FlowDecodingTakesAnOnlyOutputAndRefusesShortArrays) {
    // "x" is not the usual output name, but it is the only output the model has, so it is taken.
    const EchoFlowDecoder renamed("x");
    SeededRNG rng(1);
    SeededRNG expected(1);
    // The two-dimensional shape serves as well as [1, 1, 1024] above; it is the number of values
    // that counts.
    EXPECT_EQ(flowDecode(*filled({1, 1024}, 0), 1.0F, renamed.model(), rng), flowNoise(expected, 1.0F));

    const EchoFlowDecoder shortOutput("latent_final", 31);
    EXPECT_EQ(processingFailure([&] {
                  flowDecode(*filled({1, 1024}, 0), 1.0F, shortOutput.model(), rng);
              }),
              "PocketTTS flow decoder output holds 31 values, fewer than 32");
    // A copy of the generator taken before the failing call.
    SeededRNG before = rng;
    EXPECT_EQ(processingFailure([&] {
                  flowDecode(*filled({1, 1000}, 0), 1.0F, renamed.model(), rng);
              }),
              "PocketTTS transformer output holds 1000 values, fewer than 1024");
    // The noise is drawn before the transformer output is measured, so a refused call has still
    // advanced the generator, and a retry with it gets different noise.
    EXPECT_NE(rng, before);
}

TEST(PocketTtsFrameTest, ReadingOutputsWidensHalfPrecision) {
    // Half precision holds these three values exactly, so they can be compared without a
    // tolerance.
    const auto half = FakeModelBackend::array(MultiArrayDataType::float16, {3}, {0.5, -1.25, 2048});
    EXPECT_EQ(readFloatArray(*half, 3), (std::vector<float>{0.5F, -1.25F, 2048.0F}));
    // 0.1 has no exact binary form; it is stored as a float and must come back as that same float.
    const auto single = FakeModelBackend::array(f32, {2}, {0.1, 3});
    EXPECT_EQ(readFloatArray(*single, 2), (std::vector<float>{0.1F, 3.0F}));
    // Asking for none gives an empty result even though the array has values, while asking for one
    // too many is refused instead of reading past the end.
    EXPECT_TRUE(readFloatArray(*single, 0).empty());
    EXPECT_EQ(processingFailure([&] { readFloatArray(*single, 3); }),
              "PocketTTS model output holds 2 values, fewer than 3");
}

// A Mimi decoder with two state inputs: the audio repeats the latent's first value, each state comes
// back one higher; `dropSecond` leaves the second state output out.
class ScriptedMimi {
public:
    explicit ScriptedMimi(bool dropSecond = false) {
        backend_.setScript([dropSecond](const FakeModelBackend::Request& request) {
            platform::DictionaryFeatureProvider outputs;
            const double first = request.inputs.multiArray("latent")->number(0);
            outputs.set("audio",
                        platform::FeatureValue(request.output("audio", std::vector<double>(1920, first))));
            // Pairs each state input with the output that carries its next value. Adding one per
            // call lets a test count frames in the state itself.
            for (const auto& [input, output] :
                 {std::pair{"conv0_prev", "var_9"}, std::pair{"attn0_offset", "var_2"}}) {
                std::vector<double> values = FakeModelBackend::values(*request.inputs.multiArray(input));
                for (double& value : values) {
                    value += 1;
                }
                // The names in the pair are character pointers, so one side becomes a string to
                // compare the text and not the addresses.
                if (!(dropSecond && std::string(input) == "attn0_offset")) {
                    outputs.set(output, platform::FeatureValue(request.output(output, values)));
                }
            }
            return outputs;
        });
        FakeModelBundle bundle;
        bundle.backend(backend_.name())
            .input("latent", f32, {1, 32})
            .input("conv0_prev", f32, {1, 4})
            .input("attn0_offset", f32, {1})
            .output("audio", f32, {1, 1, 1920})
            .output("var_9", f32, {1, 4});
        // The declared outputs must match what the script returns, so the dropped one is left out
        // here as well.
        if (!dropSecond) {
            bundle.output("var_2", f32, {1});
        }
        model_ = platform::Model::load(bundle.writeCompiled(folder_.path(), "mimi_decoder"));
    }

    const platform::Model& model() const { return *model_; }
    PocketTtsMimiKeys keys() const {
        PocketTtsMimiKeys keys;
        keys.audioOutput = "audio";
        // Each pair leads from a state input to the output that replaces it after a frame.
        keys.stateMapping = {{"attn0_offset", "var_2"}, {"conv0_prev", "var_9"}};
        keys.stateShapes = {{"attn0_offset", {1}}, {"conv0_prev", {1, 4}}};
        return keys;
    }

private:
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend backend_;
    std::shared_ptr<platform::Model> model_;
};

TEST(PocketTtsFrameTest, TheMimiStateStartsFromItsFilesAndFlowsFromFrameToFrame) {
    tamsel::testing::TemporaryDirectory pack;
    const std::filesystem::path states = pack.path() / "constants_bin" / "mimi_init_state";
    const std::vector<float> initial{1, 2, 3, 4};
    // The file is just the raw floats without a header: 4 values, 16 bytes.
    tamsel::testing::writeFile(states / "conv0_prev.bin",
                               std::string(reinterpret_cast<const char*>(initial.data()), 16));
    PocketTtsMimiKeys keys = ScriptedMimi().keys();
    // These two entries concern loading alone. They have no mapping, so the decoder calls further
    // down, which use fresh keys, do not touch them.
    keys.stateShapes["res0_conv0_prev"] = {1, 2};
    keys.stateShapes["empty_state"] = {1, 0};
    // The bytes are not zero, so a partly used file would show in the result.
    tamsel::testing::writeFile(states / "res0_conv0_prev.bin", std::string(4, '\x01'));
    tamsel::testing::writeFile(states / "empty_state.bin", "not read");
    MimiState state = loadMimiInitialState(pack.path(), keys);
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("conv0_prev")), (std::vector<double>{1, 2, 3, 4}));
    // No file was written for this state, and it starts at zero without an error.
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("attn0_offset")), (std::vector<double>{0}));
    // One float short of its two: all zeros.
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("res0_conv0_prev")), (std::vector<double>{0, 0}));
    EXPECT_EQ(state.tensors.at("empty_state")->count(), 0U);

    const ScriptedMimi mimi;
    std::vector<float> latent(32, 0.5F);
    // Each call replaces the mapped states in place. Two frames take 1, 2, 3, 4 to 3, 4, 5, 6 and
    // the offset from 0 to 2.
    EXPECT_EQ(runMimiDecoder(latent, state, mimi.model(), mimi.keys()), std::vector<float>(1920, 0.5F));
    EXPECT_EQ(runMimiDecoder(latent, state, mimi.model(), mimi.keys()).size(), 1920U);
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("conv0_prev")), (std::vector<double>{3, 4, 5, 6}));
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("attn0_offset")), (std::vector<double>{2}));

    // State names become file names inside the pack, so one that holds a path is refused by name.
    keys.stateShapes["../escape"] = {1};
    EXPECT_EQ(processingFailure([&] { loadMimiInitialState(pack.path(), keys); }),
              "PocketTTS Mimi state input '../escape' is not a plain file name");
}

TEST(PocketTtsFrameTest, AFailedMimiDecodeLeavesTheStateAsTheStepsBeforeIt) {
    const ScriptedMimi dropping(true);
    PocketTtsMimiKeys keys = dropping.keys();
    // The order is reversed from keys(): conv0_prev is replaced first, and the missing output for
    // attn0_offset is met second.
    keys.stateMapping = {{"conv0_prev", "var_9"}, {"attn0_offset", "var_2"}};
    MimiState state{{{"conv0_prev", FakeModelBackend::array(f32, {1, 4}, {0, 0, 0, 0})},
                     {"attn0_offset", FakeModelBackend::array(f32, {1}, {0})}}};
    const std::vector<float> latent(32, 1);
    EXPECT_EQ(processingFailure([&] { runMimiDecoder(latent, state, dropping.model(), keys); }),
              "Missing Mimi state output: var_2 (for attn0_offset)");
    // The first state has already moved from 0 to 1 and is not rolled back, while the second keeps
    // its old value. A caller that goes on after the error has to reckon with this mix.
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("conv0_prev")), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(FakeModelBackend::values(*state.tensors.at("attn0_offset")), (std::vector<double>{0}));

    // Here the state lacks an input the mapping names, so the error is about the tensor to be fed
    // in rather than an output.
    MimiState missing{{{"conv0_prev", FakeModelBackend::array(f32, {1, 4}, {0, 0, 0, 0})}}};
    EXPECT_EQ(processingFailure([&] { runMimiDecoder(latent, missing, dropping.model(), keys); }),
              "Mimi state missing tensor 'attn0_offset'");
    // The model still drops var_2, yet the error names the audio, so the audio output is looked up
    // before the states are updated.
    keys.audioOutput = "samples";
    EXPECT_EQ(processingFailure([&] { runMimiDecoder(latent, state, dropping.model(), keys); }),
              "Missing Mimi audio output");
    // The audio key is still wrong, so this message also shows that the length of the latent is
    // checked first.
    EXPECT_EQ(
        processingFailure([&] { runMimiDecoder(std::vector<float>(31), state, dropping.model(), keys); }),
        "PocketTTS latent holds 31 values, fewer than 32");
}

} // namespace
} // namespace sonqua
