/*
 * Loads scripted model folders into the recognizer and checks which stages it keeps, how they are
 * configured and what a later load leaves behind. A load reads the metadata, picks among the fused
 * decoding stages, applies the environment switches and ends with a warm-up run. The snapshot
 * shows the stages held afterwards, and the log lines show the choices that the snapshot does not
 * explain. Switches must be set before loadModels, since the load reads them, and tests that
 * depend on them clear them first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using platform::ComputeUnits;
using sonqua::StreamingNemotronMultilingualAsrManager;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScopedEnvironment;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;
using Options = ScriptedNemotronMultilingualModels::Options;

// With encoderProj on, the scripted encoder offers the projection that the noencproj stages take
// as input, so any mix of stages can be asked for.
Options folderOptions(std::set<Stage> stages) {
    Options options;
    options.stages = std::move(stages);
    options.encoderProj = true;
    return options;
}

// Compares whole messages, not parts of them, so a change in the wording of a logged line breaks
// the tests that look for it.
bool logLine(const RecognizerLog& log, const std::string& line) {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

// Compute-unit and speculative switches unset, so that only what a test sets counts.
void clearSwitches(ScopedEnvironment& environment) {
    for (const char* name :
         {"SONQUA_ENCODER_CU", "SONQUA_DECODER_CU", "SONQUA_JOINT_CU", "SONQUA_DECODERJOINT_CU",
          "SONQUA_JOINT_BATCHED_CU", "SONQUA_ENABLE_SMART_SPECULATIVE"}) {
        environment.unset(name);
    }
}

// A folder may hold several fused stages, but only one is kept: the arg-max stage first, then the
// one fed with the projection, then the plain one. Decoding picks its path by which stages are
// present, so the others must stay null.
TEST(MultilingualFolderLoading, KeepsOnlyTheMostPreferredFusedStage) {
    ScopedEnvironment environment;
    clearSwitches(environment);
    // Created before the load, so that it holds the messages the load writes.
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(folderOptions(
        {Stage::encoder, Stage::decoderJointArgmax, Stage::decoderJointNoEncProj, Stage::decoderJoint}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadModels(models.folder());
    const auto snapshot = manager.snapshot();
    EXPECT_NE(snapshot.decoderJointArgmax, nullptr);
    EXPECT_EQ(snapshot.decoderJointNoEncProj, nullptr);
    EXPECT_EQ(snapshot.decoderJoint, nullptr);
    EXPECT_TRUE(snapshot.decoderJointArgmaxPredictionOptions);
    EXPECT_TRUE(logLine(log, "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path"));
    // The missing batched joint is reported but does not fail the load, as the speculative path is
    // optional.
    EXPECT_TRUE(logLine(log,
                        "Smart-spec: assets missing (joint_noencproj_batched.mlpackage); falling back to "
                        "legacy inner loop"));
    EXPECT_TRUE(logLine(log, "Model warm-up complete"));
    EXPECT_EQ(log.messages().back(), "Nemotron multilingual models loaded successfully (560ms chunks).");
    // The warm-up ran the encoder and the arg-max stage once each, and left the stream fresh.
    EXPECT_EQ(models.calls(Stage::encoder).size(), 1u);
    EXPECT_EQ(models.calls(Stage::decoderJointArgmax).size(), 1u);
    EXPECT_EQ(snapshot.cacheLen->number(0), 1);

    // Without the arg-max stage the next in order wins, and the plain stage is still left out.
    ScriptedNemotronMultilingualModels projected(
        folderOptions({Stage::encoder, Stage::decoderJointNoEncProj, Stage::decoderJoint}));
    StreamingNemotronMultilingualAsrManager other;
    other.loadModels(projected.folder());
    EXPECT_NE(other.snapshot().decoderJointNoEncProj, nullptr);
    EXPECT_EQ(other.snapshot().decoderJoint, nullptr);
}

TEST(MultilingualFolderLoading, AStagesComputeUnitVariableReachesOnlyThatStage) {
    ScopedEnvironment environment;
    clearSwitches(environment);
    // The value is read without regard to case: "cpu" is accepted here and logged as "CPU", with 0
    // as the number of the CPU-only setting.
    environment.set("SONQUA_DECODER_CU", "cpu");
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(
        folderOptions({Stage::encoder, Stage::decoder, Stage::joint, Stage::decoderJoint}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadModels(models.folder());
    const auto snapshot = manager.snapshot();
    EXPECT_EQ(snapshot.decoder->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_FALSE(snapshot.decoder->configuration().allowLowPrecisionAccumulationOnGPU);
    // The other stages are compared with the manager's own configuration. An override written into
    // that shared configuration, rather than into a copy for the decoder, would show up here.
    EXPECT_EQ(snapshot.joint->configuration(), manager.mlConfiguration());
    EXPECT_EQ(snapshot.decoderJoint->configuration(), manager.mlConfiguration());
    EXPECT_EQ(snapshot.encoder->configuration(), manager.mlConfiguration());
    EXPECT_TRUE(logLine(log, "SONQUA_DECODER_CU=CPU \u2192 MLComputeUnits.0"));
}

TEST(MultilingualFolderLoading, ReportsTheSpeculativeJointAndItsWidth) {
    ScopedEnvironment environment;
    clearSwitches(environment);
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(
        folderOptions({Stage::encoder, Stage::decoderJoint, Stage::jointNoEncProjBatched}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadModels(models.folder());
    // The width comes from the input shape of the batched joint and not from a constant: this set
    // declares 4, while a manager without that stage reports 8.
    EXPECT_EQ(manager.snapshot().jointNoEncProjBatchedK, 4);
    EXPECT_TRUE(logLine(log, "Smart-spec K = 4 (from joint_noencproj_batched encoder_proj input shape)"));
    EXPECT_TRUE(logLine(log, "Smart-spec: enabled (default-on; assets present; K=4)"));

    // The switch is read again by each load, so the same manager and folder now report it as
    // disabled. The message repeats the value as it was set, in capitals.
    environment.set("SONQUA_ENABLE_SMART_SPECULATIVE", "FALSE");
    manager.loadModels(models.folder());
    EXPECT_TRUE(logLine(log, "Smart-spec: explicitly disabled via SONQUA_ENABLE_SMART_SPECULATIVE=FALSE"));
}

// The first set brings an arg-max stage, a batched joint and an encoder state, and the second has
// none of them. Anything left over would send decoding to a stage of the old set, so each must be
// null again and the width back at its default of 8.
TEST(MultilingualFolderLoading, AReloadKeepsNothingOfTheEarlierSet) {
    ScopedEnvironment environment;
    clearSwitches(environment);
    auto stateful = folderOptions({Stage::encoder, Stage::decoderJointArgmax, Stage::jointNoEncProjBatched});
    stateful.statefulEncoder = true;
    ScriptedNemotronMultilingualModels first(stateful);
    ScriptedNemotronMultilingualModels second(folderOptions({Stage::encoder, Stage::decoder, Stage::joint}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadModels(first.folder());
    // Makes sure that there was a state to drop; without this the null check after the reload
    // could pass for no reason.
    ASSERT_NE(manager.snapshot().encoderState, nullptr);
    manager.loadModels(second.folder());
    const auto snapshot = manager.snapshot();
    EXPECT_EQ(snapshot.decoderJointArgmax, nullptr);
    EXPECT_EQ(snapshot.jointNoEncProjBatched, nullptr);
    EXPECT_FALSE(snapshot.decoderJointArgmaxPredictionOptions);
    EXPECT_EQ(snapshot.encoderState, nullptr);
    EXPECT_EQ(snapshot.jointNoEncProjBatchedK, 8);
}

// Binding shared models takes another way in than loading a folder, so the rule that an encoder
// state belongs to one set is checked there too. A state kept from the first set would be paired
// with a stateless encoder.
TEST(MultilingualFolderLoading, ABindingAfterAStatefulSetDropsItsEncoderState) {
    auto stateful = folderOptions({Stage::encoder, Stage::decoderJoint});
    stateful.statefulEncoder = true;
    ScriptedNemotronMultilingualModels first(stateful);
    ScriptedNemotronMultilingualModels second(folderOptions({Stage::encoder, Stage::decoderJoint}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(tamsel::testing::sharedModels(first));
    ASSERT_NE(manager.snapshot().encoderState, nullptr);
    manager.loadFromShared(tamsel::testing::sharedModels(second));
    EXPECT_EQ(manager.snapshot().encoderState, nullptr);
}

TEST(MultilingualFolderLoading, AFolderWithoutMetadataOrEncoderFails) {
    tamsel::testing::TemporaryDirectory empty;
    StreamingNemotronMultilingualAsrManager manager;
    // An empty folder lacks the encoder as well, yet the message names the metadata, so that is
    // looked for first.
    EXPECT_EQ(asrErrorMessage([&] { manager.loadModels(empty.path()); }),
              "ASR processing failed: metadata.json not found at " +
                  (empty.path() / "metadata.json").string() +
                  ". The multilingual variant requires it for prompt_dictionary and lang_tag_token_ids.");
    // This set has metadata but only a decoding stage, so the load gets past the first check and
    // stops at the encoder. It also shows that a failed load does not stop the manager from trying
    // another folder.
    ScriptedNemotronMultilingualModels models(folderOptions({Stage::decoderJoint}));
    EXPECT_EQ(asrErrorMessage([&] { manager.loadModels(models.folder()); }),
              "ASR processing failed: Could not find encoder.mlmodelc or encoder.mlpackage in " +
                  models.folder().string());
}

// Biasing towards a vocabulary changes the scores before the best token is picked, which the
// arg-max stage has already done inside the model. Setting a vocabulary therefore loads the plain
// fused stage that the first load had left out.
TEST(MultilingualFolderLoading, AVocabularyOnTheArgmaxStageLoadsTheFoldersLogitsStage) {
    ScopedEnvironment environment;
    clearSwitches(environment);
    RecognizerLog log("NemotronMultilingualStreaming");
    ScriptedNemotronMultilingualModels models(
        folderOptions({Stage::encoder, Stage::decoderJointArgmax, Stage::decoderJoint}));
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadModels(models.folder());
    ASSERT_EQ(manager.snapshot().decoderJoint, nullptr);
    manager.setCustomVocabulary({sonqua::CustomVocabularyTerm("Nemotron")});
    const auto snapshot = manager.snapshot();
    ASSERT_NE(snapshot.decoderJoint, nullptr);
    // The stage is fetched from the folder given to loadModels, so that folder must still be there
    // when a vocabulary is set later.
    EXPECT_EQ(snapshot.decoderJoint->url(), models.folder() / "decoder_joint.mlmodelc");
    EXPECT_TRUE(
        logLine(log, "Loaded decoder_joint for custom vocabulary \u2014 the fused-argmax (B2) path exposes "
                     "no logits, so biased decoding uses B1"));
}

} // namespace
