/*
 * Checks what a multilingual streaming manager holds before any models are bound, after it is
 * bound to a shared set, and after a reset. Each binding test picks stages and options for a
 * scripted model set, binds a manager to it with loadFromShared or boundManager, and reads the
 * result through snapshot(). Managers bound to one set must share its models but keep their own
 * arrays, since each stream writes to them as it decodes. The prediction options tests bind no
 * manager: they ask static helpers which model outputs get a preallocated array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using platform::MultiArrayDataType;
using sonqua::StreamingNemotronMultilingualAsrManager;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::boundManager;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using tamsel::testing::sharedModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;

// The values here also serve the binding tests below: 13087 and 8 belong to an unbound manager,
// while the scripted set brings 16 and, with a batched joint, 4, so they show whether a load took
// effect.
TEST(MultilingualManagerCreation, StartsFromTheBuiltInConfigurationWithNothingLoaded) {
    StreamingNemotronMultilingualAsrManager manager;
    const auto snapshot = manager.snapshot();
    EXPECT_EQ(snapshot.lastToken, 13087);
    EXPECT_EQ(snapshot.currentPromptId, 101);
    EXPECT_EQ(snapshot.jointNoEncProjBatchedK, 8);
    EXPECT_EQ(snapshot.encoder, nullptr);
    EXPECT_EQ(snapshot.decoderJoint, nullptr);
    EXPECT_EQ(snapshot.melExtractor, nullptr);
    EXPECT_EQ(snapshot.cacheChannel, nullptr);
    EXPECT_EQ(snapshot.hState, nullptr);
    EXPECT_EQ(snapshot.tokenInputBuf, nullptr);
    EXPECT_FALSE(snapshot.decoderPredictionOptions);
    EXPECT_EQ(manager.config(), sonqua::NemotronMultilingualStreamingConfig());
    EXPECT_EQ(manager.mlConfiguration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(manager.mlConfiguration().allowLowPrecisionAccumulationOnGPU);
    platform::ModelConfiguration cpu;
    cpu.computeUnits = platform::ComputeUnits::cpuOnly;
    // A configuration passed to the constructor is kept whole. Had the default compute units won
    // over it, the comparison would fail on computeUnits.
    EXPECT_EQ(StreamingNemotronMultilingualAsrManager(cpu).mlConfiguration(), cpu);
}

TEST(MultilingualBinding, MakesTheStreamsOwnStateOnTheSharedModels) {
    // The log is opened before the load because the message looked for at the end is written
    // during loadFromShared.
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels::Options options;
    // Decoder and joint are listed as separate stages and decoderJoint is left out, which is why
    // the decoder has prediction options below and the decoderJoint has none.
    options.stages = {Stage::encoder, Stage::decoder, Stage::joint, Stage::jointNoEncProjBatched};
    ScriptedNemotronMultilingualModels models(options);
    const auto shared = sharedModels(models);
    auto first = std::make_unique<StreamingNemotronMultilingualAsrManager>();
    first->loadFromShared(shared);
    StreamingNemotronMultilingualAsrManager second;
    second.loadFromShared(shared);
    const auto one = first->snapshot();
    const auto other = second.snapshot();
    // Only the model is the same object in both streams. The mel extractors and decoder states
    // must differ, or one stream's audio and tokens would leak into the other's.
    EXPECT_EQ(one.encoder, other.encoder);
    EXPECT_NE(one.melExtractor, other.melExtractor);
    EXPECT_NE(one.melExtractor, one.prefetchMelExtractor);
    EXPECT_NE(one.hState, other.hState);
    // The width comes from the batched joint in the set and replaces the built-in 8.
    EXPECT_EQ(one.jointNoEncProjBatchedK, 4);
    EXPECT_EQ(one.lastToken, 16);
    EXPECT_EQ(one.melExtractor->nMels(), 8);
    EXPECT_EQ(one.encoderStepBuf->shape(), (std::vector<std::size_t>{1, 4, 1}));
    EXPECT_EQ(one.encoderProjStepBuf->shape(), (std::vector<std::size_t>{1, 1, 640}));
    EXPECT_EQ(one.tokenLenBuf->number(0), 1.0);
    // A fresh cache length is 1, not 0, and the encoder receives that 1 on a stream's first chunk.
    EXPECT_EQ(one.cacheLen->number(0), 1.0);
    EXPECT_EQ(one.cacheChannel->shape(), (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ(one.hState->shape(), (std::vector<std::size_t>{2, 1, 3}));
    EXPECT_EQ(first->config().chunkMs, 560);
    // The decoder's only backed output is its "decoder_out"; the states loop back.
    ASSERT_TRUE(one.decoderPredictionOptions);
    EXPECT_EQ(one.decoderPredictionOptions->outputBackings.size(), 1u);
    EXPECT_TRUE(one.decoderPredictionOptions->outputBackings.contains("decoder_out"));
    EXPECT_FALSE(one.decoderJointPredictionOptions);
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Nemotron multilingual manager initialized from shared models (560ms chunks)."),
              messages.end());
}

// A stateful encoder keeps its state in an object beside the model, so sharing the model is not
// enough: each stream needs its own object, and a reset must swap it for a new one.
TEST(MultilingualBinding, AStatefulEncoderGetsAStatePerStream) {
    ScriptedNemotronMultilingualModels::Options options;
    options.statefulEncoder = true;
    ScriptedNemotronMultilingualModels models(options);
    const auto shared = sharedModels(models);
    auto first = std::make_unique<StreamingNemotronMultilingualAsrManager>();
    first->loadFromShared(shared);
    auto second = std::make_unique<StreamingNemotronMultilingualAsrManager>();
    second->loadFromShared(shared);
    EXPECT_EQ(first->snapshot().encoder, second->snapshot().encoder);
    ASSERT_NE(first->snapshot().encoderState, nullptr);
    EXPECT_NE(first->snapshot().encoderState, second->snapshot().encoderState);
    const auto before = first->snapshot().encoderState;
    first->resetStates();
    EXPECT_NE(first->snapshot().encoderState, before);
}

// The default options have neither a batched joint nor a stateful encoder. The width then stays at
// the built-in 8, and the things belonging to those two stay empty.
TEST(MultilingualBinding, KeepsTheBatchWidthWithoutABatchedJoint) {
    ScriptedNemotronMultilingualModels models(ScriptedNemotronMultilingualModels::Options{});
    const auto snapshot = boundManager(models)->snapshot();
    EXPECT_EQ(snapshot.jointNoEncProjBatchedK, 8);
    EXPECT_FALSE(snapshot.jointNoEncProjBatchedPredictionOptions);
    EXPECT_EQ(snapshot.encoderState, nullptr);
}

TEST(MultilingualBinding, RefusesAConfigurationNoStreamCanUseAndChangesNothing) {
    ScriptedNemotronMultilingualModels models(ScriptedNemotronMultilingualModels::Options{});
    auto shared = sharedModels(models);
    // With the cache as long as the whole mel window, total minus cache leaves 0 new frames per
    // chunk.
    shared.config.preEncodeCache = shared.config.totalMelFrames;
    StreamingNemotronMultilingualAsrManager manager;
    // The message has to name the offending configuration key, so the test looks for the key in
    // quotes and not for the full wording.
    const std::string message = asrErrorMessage([&] { manager.loadFromShared(shared); });
    EXPECT_NE(message.find("\"pre_encode_cache\""), std::string::npos) << message;
    EXPECT_EQ(manager.snapshot().encoder, nullptr);
    // A completed load would have put 16 here. The old value shows that the configuration is
    // checked before anything in the manager is replaced.
    EXPECT_EQ(manager.snapshot().lastToken, 13087);
}

TEST(MultilingualBinding, ResetStatesStartsTheDecoderAfresh) {
    ScriptedNemotronMultilingualModels::Options options;
    options.stages = {Stage::encoder, Stage::decoderJoint};
    options.pieces = {{3, "c"}};
    options.tokens = {{0, {3}}};
    ScriptedNemotronMultilingualModels models(options);
    auto manager = boundManager(models);
    // The encoded frames go straight to the decoder, with no audio or encoder run. Frame 0 is
    // scripted to give token 3, which moves the decoder off its starting state.
    manager->decodeEncodedChunk(tamsel::testing::encodedFrames(4, {0}), nullptr);
    EXPECT_EQ(manager->snapshot().lastToken, 3);
    manager->resetStates();
    const auto snapshot = manager->snapshot();
    // The reset goes back to the bound set's starting token, 16, and not to the 13087 of an
    // unbound manager.
    EXPECT_EQ(snapshot.lastToken, 16);
    EXPECT_EQ(snapshot.hState->number(0), 0.0);
    EXPECT_EQ(snapshot.cacheLen->number(0), 1.0);
    // The stream's own bookkeeping is not the model-side state's.
    EXPECT_EQ(snapshot.accumulatedTokenIds, std::vector<std::int64_t>{3});
}

// A looped-back output becomes the next call's input, so an array reused for every call would be
// written while it is still being read. Such outputs are left for the model to allocate.
TEST(MultilingualPredictionOptions, BackOnlyFixedShapeOutputsThatDoNotLoopBack) {
    tamsel::testing::TemporaryDirectory directory;
    auto loops = platform::Model::load(tamsel::testing::FakeModelBundle()
                                           .output("h_out", MultiArrayDataType::float32, {2, 1, 3})
                                           .output("c_out", MultiArrayDataType::float32, {2, 1, 3})
                                           .writeCompiled(directory.path(), "loops"));
    // Both outputs loop back, so nothing is left to preallocate and the result is no options at
    // all, not options with an empty map. A null model gives the same.
    EXPECT_FALSE(StreamingNemotronMultilingualAsrManager::makePredictionOptions(loops.get()));
    EXPECT_FALSE(StreamingNemotronMultilingualAsrManager::makePredictionOptions(nullptr));
    // One output for each case: "h_out" is dropped by its name, "open" because its 0 dimension
    // leaves the shape unfixed, and "logits" stays.
    auto mixed = platform::Model::load(tamsel::testing::FakeModelBundle()
                                           .output("h_out", MultiArrayDataType::float32, {2, 1, 3})
                                           .output("logits", MultiArrayDataType::float16, {1, 5})
                                           .output("open", MultiArrayDataType::float32, {1, 0})
                                           .writeCompiled(directory.path(), "mixed"));
    const auto options = StreamingNemotronMultilingualAsrManager::makePredictionOptions(mixed.get());
    ASSERT_TRUE(options);
    ASSERT_EQ(options->outputBackings.size(), 1u);
    // The array takes the output's own type and shape; float16 is not widened to the float32 of
    // its neighbours.
    EXPECT_EQ(options->outputBackings.at("logits")->dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(options->outputBackings.at("logits")->shape(), (std::vector<std::size_t>{1, 5}));
}

TEST(MultilingualPredictionOptions, SixOutputsLoopBack) {
    const auto& names = StreamingNemotronMultilingualAsrManager::loopbackOutputNames();
    EXPECT_EQ(names.size(), 6u);
    EXPECT_TRUE(names.contains("h_out"));
    EXPECT_TRUE(names.contains("mel_cache_out"));
    // Names are matched exactly, including case, and the set holds output names only, so the input
    // "h_in" is not among them.
    EXPECT_FALSE(names.contains("H_OUT"));
    EXPECT_FALSE(names.contains("h_in"));
}

} // namespace
