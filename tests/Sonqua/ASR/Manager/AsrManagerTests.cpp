/*
 * Tests what the manager does around the decoding itself: settings taken from the loaded version,
 * loading and cleanup, worker clones, progress, text, model inputs, errors and cancellation. Most
 * tests use a ScriptedRecognizer, which keeps a manager together with scripted models and a
 * decoder state. To provoke a fault, a test copies the manager's model set, replaces or drops a
 * model and loads the copy back before decoding. The call counts of the scripted models then show
 * how far a pass came before it stopped.
 */
#include "Sonqua/ASR/Manager/AsrManager.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Shared/ML/MLArrayCache.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/ScriptedRecognizer.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using sonqua::ASRConfig;
using sonqua::AsrManager;
using sonqua::AsrModelVersion;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedRecognizer;
using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;
using tamsel::testing::TemporaryDirectory;

TEST(AsrManagerTest, SettingsFollowTheLoadedVersionUnlessTheConfigurationOverrides) {
    // A manager without models still answers with defaults: two decoder layers and mel context on.
    // Callers cannot tell from these values that nothing is loaded; isAvailable and the empty
    // version do that.
    AsrManager unloaded;
    EXPECT_EQ(unloaded.decoderLayerCount(), 2);
    EXPECT_FALSE(unloaded.modelVersion());
    EXPECT_TRUE(unloaded.melChunkContext());
    EXPECT_FALSE(unloaded.isAvailable());

    for (const AsrModelVersion version : AsrModelVersion::allCases()) {
        ScriptedRecognizer recognizer(version);
        EXPECT_EQ(recognizer.manager.modelVersion(), version);
        EXPECT_EQ(recognizer.manager.decoderLayerCount(), version == AsrModelVersion::tdtCtc110m ? 1 : 2);
        EXPECT_EQ(recognizer.manager.melChunkContext(), !version.isV3Family()) << version.name();
        EXPECT_TRUE(recognizer.manager.isAvailable()) << version.name();
        // Both values are tried for each version, so one of them always contradicts the version's
        // own default and shows that the override wins.
        for (const bool override : {false, true}) {
            ASRConfig config;
            config.melChunkContextOverride = override;
            AsrManager manager(config, recognizer.manager.asrModels());
            EXPECT_EQ(manager.melChunkContext(), override) << version.name();
        }
    }
}

TEST(AsrManagerTest, LoadingSetsTheVocabularyAndItsPunctuationAndLogs) {
    ScriptedTdtModels models(tamsel::testing::scriptedTdtOptions(AsrModelVersion::v3));
    AsrManager manager;
    // Before loading there is a built-in set of ids. Loading replaces it with ids found in the new
    // vocabulary, so ids from before a load must not be kept.
    EXPECT_EQ(manager.punctuationTokenIds(), (std::unordered_set<int>{7883, 7956, 8020}));
    RecognizerLog log("ASR");
    manager.loadModels(
        tamsel::testing::asrModels(models, AsrModelVersion::v3, tamsel::testing::scriptedVocabulary()));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Loading AsrManager with provided models",
                                        "AsrManager loaded successfully with provided models"}));
    // Id 4 is the full stop. The comma, id 7 in the scripted vocabulary, is not in the set, so not
    // every punctuation mark counts here.
    EXPECT_EQ(manager.punctuationTokenIds(), (std::unordered_set<int>{4, 12}));
    EXPECT_EQ(manager.vocabulary().at(3), "\u2581world");
    EXPECT_EQ(manager.decoderModel(), models.decoder());
}

TEST(AsrManagerTest, ASplitModelSetWithoutEncoderIsNotAvailable) {
    ScriptedRecognizer recognizer(AsrModelVersion::ultra);
    // This is a copy of the set, so dropping a model from it leaves the recognizer's own manager
    // as it was.
    auto models = *recognizer.manager.asrModels();
    models.encoder.reset();
    AsrManager manager(ASRConfig(), models);
    EXPECT_FALSE(manager.isAvailable());
    models.joint.reset();
    // Changing the version does not help: the set now lacks the joint as well as the encoder, and
    // is still unavailable.
    models.version = AsrModelVersion::tdtCtc110m;
    EXPECT_FALSE(AsrManager(ASRConfig(), models).isAvailable());
}

TEST(AsrManagerTest, CleanupDropsTheModelsButKeepsTheVocabularyAndResetKeepsEverything) {
    ScriptedRecognizer recognizer;
    ScriptedTdtSignal signal(16000);
    signal.token(2, 5);

    // Called before the decode on purpose: the decode that follows shows that reset kept the
    // models and the vocabulary.
    recognizer.manager.reset();
    EXPECT_EQ(recognizer.manager.convertTokensToText(recognizer.decode(signal).hypothesis.ySequence), "the");

    RecognizerLog log("ASR");
    recognizer.manager.cleanup();
    EXPECT_EQ(log.messages(), std::vector<std::string>{"AsrManager resources cleaned up"});
    EXPECT_FALSE(recognizer.manager.isAvailable());
    EXPECT_FALSE(recognizer.manager.asrModels());
    // A clone needs models to share, so after cleanup there is none, although the vocabulary is
    // still there.
    EXPECT_FALSE(recognizer.manager.makeWorkerClone());
    EXPECT_EQ(recognizer.manager.vocabulary().size(), tamsel::testing::scriptedVocabulary().size());
    // The decode fails with an error instead of an empty result. The cache check below shows that
    // the input array is handed back on this path too.
    EXPECT_EQ(asrErrorMessage([&] { recognizer.decode(signal); }),
              "AsrManager not initialized. Call initialize() first.");
    EXPECT_EQ(sonqua::sharedMLArrayCache().keyCount(), 1u); // only the pass's own input came back
}

TEST(AsrManagerTest, AWorkerCloneSharesTheModelsAndConfiguration) {
    EXPECT_FALSE(AsrManager().makeWorkerClone());

    ASRConfig config;
    config.parallelChunkConcurrency = 2;
    ScriptedRecognizer recognizer(AsrModelVersion::ultra, {}, config);
    const auto clone = recognizer.manager.makeWorkerClone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->config(), config);
    // The joint is the same model, not a second load, so cloning a manager for a worker does not
    // load the models again.
    EXPECT_EQ(clone->jointModel(), recognizer.models.joint());
    EXPECT_EQ(clone->punctuationTokenIds(), recognizer.manager.punctuationTokenIds());
    // Progress is the part that is not shared: the addresses differ, so ending a session on the
    // clone does not go through the original's emitter.
    EXPECT_NE(&clone->progressEmitter(), &recognizer.manager.progressEmitter());
}

TEST(AsrManagerTest, AProgressSessionIsOpenFromTheStart) {
    AsrManager manager;
    auto stream = manager.transcriptionProgressStream();
    // Asking again while the session is open returns the same stream rather than a new one.
    EXPECT_EQ(stream, manager.transcriptionProgressStream());
    // The session ends before anything is read. The stream must therefore have kept its values: it
    // still delivers 0.0 and the closing 1.0, and then reports its end with an empty result.
    manager.progressEmitter().finishSession();
    EXPECT_EQ(stream->next(), 0.0);
    EXPECT_EQ(stream->next(), 1.0);
    EXPECT_FALSE(stream->next());
}

TEST(AsrManagerTest, TokensBecomeTextWithMarksAsSpacesTrimmed) {
    ScriptedRecognizer recognizer;
    const auto& manager = recognizer.manager;
    struct Case {
        std::vector<int> tokens;
        std::string text;
    };
    // Ids 999 and 998 are not in the vocabulary and are skipped without leaving a gap. The word
    // mark of id 5 becomes a space, which is trimmed at the start of the text, while the one
    // before "cat" stays.
    const Case cases[] = {
        {{}, ""},
        {{1, 2, 7, 3}, "hello, world"},
        {{999, 5, 998, 6, 4}, "the cat."},
        {{2}, "lo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.convertTokensToText(c.tokens), c.text);
}

TEST(AsrManagerTest, ThePreprocessorInputHoldsTheSamplesAndTheirDeclaredLength) {
    AsrManager manager;
    const std::vector<float> samples{0.5f, -0.25f, 0.125f};
    // Without an actual length the sample count, 3, is declared. With 2, the audio array still
    // holds all three samples and just the declared length changes.
    for (const auto& [actual, declared] : {std::pair<std::optional<std::int64_t>, double>{std::nullopt, 3},
                                           std::pair<std::optional<std::int64_t>, double>{2, 2}}) {
        const auto input = manager.preparePreprocessorInput(samples, actual);
        const auto audio = input.multiArray("audio_signal");
        ASSERT_EQ(audio->shape(), (std::vector<std::size_t>{1, 3}));
        EXPECT_EQ(FakeModelBackend::values(*audio), (std::vector<double>{0.5, -0.25, 0.125}));
        const auto length = input.multiArray("audio_length");
        EXPECT_EQ(length->dataType(), MultiArrayDataType::int32);
        EXPECT_EQ(length->number(0), declared);
    }
}

TEST(AsrManagerTest, DeclaringTheFullMelLengthReplacesOnlyTheLength) {
    // The last dimension, 37, is the number of mel frames and replaces the declared 12.
    auto mel = MultiArray::make({1, 4, 37}, MultiArrayDataType::float32);
    auto length = AsrManager::createScalarArray(12, {1}, MultiArrayDataType::int32);
    const auto declared = AsrManager::declaringFullMelLength(
        AsrManager::createFeatureProvider({{"mel", mel}, {"mel_length", length}, {"other", length}}));
    EXPECT_EQ(declared.multiArray("mel"), mel);
    EXPECT_EQ(declared.multiArray("mel_length")->number(0), 37);
    EXPECT_EQ(declared.multiArray("other"), length);
    // The new length goes into a new array. The old one is also the value of "other", so writing
    // into it would have changed an input that must stay as it is.
    EXPECT_EQ(length->number(0), 12);

    // A mel array without the leading batch dimension is not taken as a source for the length, and
    // the original length array is passed on.
    const auto flat = AsrManager::createFeatureProvider(
        {{"mel", MultiArray::make({4, 37}, MultiArrayDataType::float32)}, {"mel_length", length}});
    EXPECT_EQ(AsrManager::declaringFullMelLength(flat).multiArray("mel_length"), length);
}

// The scripted set with its encoder replaced by one that also wants the preprocessor's own inputs.
struct EncoderWithExtraInput {
    // Builds an encoder whose inputs are "mel" and the given name, then loads it in place of the
    // scripted one. It does not ask for "mel_length", so the way the extra input is found is what
    // the tests exercise.
    explicit EncoderWithExtraInput(const std::string& extraInput) {
        const auto f32 = MultiArrayDataType::float32;
        const auto i32 = MultiArrayDataType::int32;
        // The script must return both outputs, since the manager reports an error when either is
        // absent. The length of 2 tells the decoder to look at two frames.
        backend.setScript([](const FakeModelBackend::Request& request) {
            platform::DictionaryFeatureProvider outputs;
            outputs.set("encoder", platform::FeatureValue(request.output("encoder", {})));
            outputs.set("encoder_length", platform::FeatureValue(request.output("encoder_length", {2})));
            return outputs;
        });
        auto models = *recognizer.manager.asrModels();
        models.encoder = platform::Model::load(FakeModelBundle()
                                                   .backend(backend.name())
                                                   .input("mel", f32, {1, 0, 0})
                                                   .input(extraInput, i32, {1})
                                                   .output("encoder", f32, {1, 1024, 188})
                                                   .output("encoder_length", i32, {1})
                                                   .writeCompiled(directory.path(), "Encoder"));
        // Loading the changed copy makes the recognizer's next decode use this encoder; the other
        // models are the ones it had.
        recognizer.manager.loadModels(models);
    }

    ScriptedRecognizer recognizer;
    FakeModelBackend backend;
    TemporaryDirectory directory;
};

TEST(AsrManagerTest, TheEncoderTakesWhatThePreprocessorLacksFromThePreprocessorInput) {
    EncoderWithExtraInput fallback("audio_length");
    // The preprocessor does not output "audio_length"; it is one of its own inputs. The encoder
    // must therefore receive the 16,000 that the preprocessor was told.
    fallback.recognizer.decode(ScriptedTdtSignal(16000));
    const auto calls = fallback.backend.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].inputs.at("audio_length").values, std::vector<double>{16000});

    // "speaker" is in neither place, so the pass fails. The message names both sets in
    // alphabetical order, which keeps the text the same from run to run.
    EncoderWithExtraInput missing("speaker");
    EXPECT_EQ(
        asrErrorMessage([&] { missing.recognizer.decode(ScriptedTdtSignal(16000)); }),
        "ASR processing failed: Missing required encoder input: speaker. Available inputs: mel, mel_length, "
        "fallback inputs: audio_length, audio_signal");
}

TEST(AsrManagerTest, MalformedEncoderOutputsAreReported) {
    struct Case {
        std::vector<std::string> outputs;
        std::string message;
    };
    // Each case lists the one output the encoder does declare; the message is about the other one.
    // A missing encoder array and a missing length have different messages.
    const Case cases[] = {
        {{"encoder_length"}, "ASR processing failed: Invalid encoder output"},
        {{"encoder"}, "ASR processing failed: Invalid encoder output length"},
    };
    for (const Case& c : cases) {
        ScriptedRecognizer recognizer;
        FakeModelBackend backend;
        TemporaryDirectory directory;
        FakeModelBundle bundle;
        bundle.backend(backend.name())
            .input("mel", MultiArrayDataType::float32, {1, 0, 0})
            .input("mel_length", MultiArrayDataType::int32, {1});
        for (const auto& name : c.outputs)
            bundle.output(name, name == "encoder" ? MultiArrayDataType::float32 : MultiArrayDataType::int32,
                          name == "encoder" ? std::vector<std::size_t>{1, 1024, 188}
                                            : std::vector<std::size_t>{1});
        backend.enqueue({});
        auto models = *recognizer.manager.asrModels();
        models.encoder = platform::Model::load(bundle.writeCompiled(directory.path(), "Encoder"));
        recognizer.manager.loadModels(models);
        EXPECT_EQ(asrErrorMessage([&] { recognizer.decode(ScriptedTdtSignal(16000)); }), c.message);
    }
}

TEST(AsrManagerTest, AMissingModelIsReportedAtTheStepThatNeedsIt) {
    ScriptedRecognizer recognizer;
    auto models = *recognizer.manager.asrModels();
    // The models are checked step by step, not all at the start, so a set without a joint still
    // gets through the preprocessor and encoder before the error.
    models.joint.reset();
    recognizer.manager.loadModels(models);
    EXPECT_EQ(asrErrorMessage([&] { recognizer.decode(ScriptedTdtSignal(16000)); }),
              "AsrManager not initialized. Call initialize() first.");
    // The encoder ran before the missing joint was noticed.
    EXPECT_EQ(recognizer.models.encoderCalls(), 1u);
}

TEST(AsrManagerTest, AStopRequestEndsThePassWithTheCancellationError) {
    // Before anything ran.
    ScriptedRecognizer before;
    std::stop_source stopped;
    // The stop is requested before the call, so the pass must check the token before its first
    // model run.
    stopped.request_stop();
    const ScriptedTdtSignal signal(16000);
    EXPECT_THROW(before.manager.executeMLInferenceWithTimings(signal.samples(), std::nullopt, std::nullopt,
                                                              before.state, {}, stopped.get_token()),
                 platform::CancellationError);
    EXPECT_EQ(before.models.preprocessorCalls(), 0u);

    // While the encoder runs: the decoder stops before its first joint run.
    std::stop_source during;
    ScriptedTdtModels::Options options;
    // The predicate is called while the encoder runs, which makes it a fixed point from which to
    // ask for the stop. The first request_stop returns true, so the encoder also counts as hearing
    // the tokens and an empty signal is not what ends the pass.
    options.encoderHears = [&](std::int64_t, std::int64_t) { return during.request_stop(); };
    ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);
    EXPECT_THROW(recognizer.manager.executeMLInferenceWithTimings(
                     signal.samples(), std::nullopt, std::nullopt, recognizer.state, {}, during.get_token()),
                 platform::CancellationError);
    // One decoder run still happens, and the stop is noticed after it and before the joint is
    // called.
    EXPECT_EQ(recognizer.models.decoderCalls(), 1u);
    EXPECT_EQ(recognizer.models.jointCalls(), 0u);
}

} // namespace

// Audio from a sound server starts at any sample of the script and comes back through 16-bit samples;
// a recognizer that finds frames by their marker hears the words all the same, in the frame the
// marker fell in.
TEST(AsrManagerTest, AMarkedScriptIsHeardAtAnySampleOffsetThroughSixteenBitAudio) {
    constexpr float scale = 1024.0f;
    ScriptedTdtModels::Options options;
    options.signalScale = scale;
    options.findsFrames = true;
    // The script covers 8 frames and is scaled by the same factor the models are given in
    // signalScale.
    ScriptedTdtSignal script(8 * ScriptedTdtSignal::samplesPerFrame, scale, true);
    // The two pieces of "hello" share frame 2: the first has duration 0, so the decoder stays on
    // that frame for the second. "world" follows at frame 5.
    script.token(2, 1, 0).token(2, 2).token(5, 3);
    // The offsets cover no shift, one sample, just under half a frame, the last sample before the
    // next frame, and 1,297, which is a whole frame of 1,280 and 17 samples more.
    for (const std::size_t offset : {0u, 1u, 639u, 1279u, 1297u}) {
        ScriptedTdtSignal shifted(script.samples().size() + offset);
        for (std::size_t index = 0; index < script.samples().size(); ++index) {
            // Rounding to steps of 1/32768 reproduces what 16-bit samples can carry. The samples
            // before the offset stay zero.
            shifted.samples()[index + offset] = std::round(script.samples()[index] * 32768.0f) / 32768.0f;
        }
        ScriptedRecognizer recognizer(AsrModelVersion::ultra, options);
        const auto hypothesis = recognizer.decode(shifted).hypothesis;
        EXPECT_EQ(recognizer.manager.convertTokensToText(hypothesis.ySequence), "hello world")
            << "offset " << offset;
        // Integer division gives the whole frames of shift: 1,279 / 1,280 is 0, so the words stay
        // at frames 2, 2 and 5, while 1,297 / 1,280 is 1 and moves them to 3, 3 and 6.
        const auto first = static_cast<std::int64_t>(2 + offset / ScriptedTdtSignal::samplesPerFrame);
        EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{first, first, first + 3}))
            << "offset " << offset;
    }
}
