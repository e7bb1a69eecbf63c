/*
 * Exercises the streaming end-of-utterance recognizer through its public calls, from construction
 * and model loading to buffering, finishing, resetting and cleanup, and then through downloads
 * from a local hub. The stream tests script tokens per window, append audio, process the buffer
 * and compare the transcript, the times and the number of encoder calls. At the 160 ms size a
 * window is 2560 samples and moves by 1280, and the expected counts follow from that. Models have
 * to be loaded before anything decodes. Both fixtures unset the fused-stage variable so that the
 * surrounding environment cannot choose the path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"
#include "Sonqua/ASR/Streaming/RnntDecoder.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Shared/Recognition/ASRError.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/ASR/Streaming/Eou/EouTestSupport.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StreamingInputBuffer.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using sonqua::ASRError;
using sonqua::RnntDecoder;
using sonqua::StreamingAsrManager;
using sonqua::StreamingChunkSize;
using sonqua::StreamingEouAsrManager;
using tamsel::testing::asrErrorMessage;
using tamsel::testing::eouSamples;
using tamsel::testing::eouScript;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScopedEnvironment;
using tamsel::testing::ScriptedEouModels;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    // Compares whole lines, so a message has to match exactly.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Holds a manager with its scripted models. script only builds them, so a test can change the
// environment or the files before loading; load builds and loads in one step.
class StreamingEouAsrManagerTest : public ::testing::Test {
protected:
    StreamingEouAsrManagerTest() { environment_.unset("SONQ_EOU_FUSED"); }

    void script(std::map<int, ScriptedEouModels::FrameTokens> tokens,
                StreamingChunkSize chunkSize = StreamingChunkSize::ms160, bool fused = false) {
        auto options = eouScript(chunkSize);
        options.tokens = std::move(tokens);
        options.fusedStage = fused;
        models_ = std::make_unique<ScriptedEouModels>(options);
        manager_ = std::make_unique<StreamingEouAsrManager>(platform::ModelConfiguration{}, chunkSize);
    }
    void load(std::map<int, ScriptedEouModels::FrameTokens> tokens,
              StreamingChunkSize chunkSize = StreamingChunkSize::ms160) {
        script(std::move(tokens), chunkSize);
        manager_->loadModelsFrom(models_->folder());
    }

    ScopedEnvironment environment_;
    std::unique_ptr<ScriptedEouModels> models_;
    std::unique_ptr<StreamingEouAsrManager> manager_;
};

TEST_F(StreamingEouAsrManagerTest, NamesItsWindowAndDebounce) {
    // Opened before the managers are built, since the line looked for below is logged on
    // construction.
    RecognizerLog log("StreamingEOU");
    struct Case {
        StreamingChunkSize size;
        const char* name;
    };
    // The ms320 size names itself 630 ms, so the label is not always the enumerator's number.
    for (const Case& c : {Case{StreamingChunkSize::ms160, "Parakeet EOU 120M (160ms)"},
                          Case{StreamingChunkSize::ms320, "Parakeet EOU 120M (630ms)"},
                          Case{StreamingChunkSize::ms1280, "Parakeet EOU 120M (1280ms)"}}) {
        const StreamingEouAsrManager manager({}, c.size, 640, true);
        EXPECT_EQ(manager.displayName(), c.name);
        EXPECT_EQ(manager.eouDebounceMs(), 640);
        EXPECT_TRUE(manager.debugFeatures());
    }
    EXPECT_TRUE(contains(log.messages(), "Initialized with chunk size: 630ms, EOU debounce: 640ms"));
    EXPECT_EQ(StreamingEouAsrManager({}, StreamingChunkSize::ms160).eouDebounceMs(), 1280);
}

TEST_F(StreamingEouAsrManagerTest, NothingDecodesBeforeTheModelsAreLoaded) {
    script({{0, {{0, {1}}}}});
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
    EXPECT_EQ(asrErrorMessage([&] { manager_->processBufferedAudio(); }), ASRError::notInitialized().what());
    // The window waited in the buffer.
    manager_->loadModelsFrom(models_->folder());
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    // One call matches the second 2560 samples alone. With the first 2560 still buffered, windows
    // would start at 0, 1280 and 2560 and the count would be 3.
    EXPECT_EQ(models_->encoderCalls(), 1u);
}

TEST_F(StreamingEouAsrManagerTest, WindowsMoveByTheShiftAndTheRestStaysBuffered) {
    load({});
    // 2000 samples are short of one 2560-sample window, so nothing is decoded.
    EXPECT_EQ(manager_->process(tamsel::testing::streamingInputBuffer(eouSamples(2000))), "");
    EXPECT_EQ(models_->encoderCalls(), 0u);
    EXPECT_EQ(manager_->process(tamsel::testing::streamingInputBuffer(eouSamples(1840))), "");
    // 3840 samples: windows at 0 and 1280; 1280 samples stay.
    EXPECT_EQ(models_->encoderCalls(), 2u);
    // 1280 + 1279 = 2559 samples, one short of a window; the next single sample completes it.
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(1279)));
    manager_->processBufferedAudio();
    EXPECT_EQ(models_->encoderCalls(), 2u);
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(1)));
    manager_->processBufferedAudio();
    EXPECT_EQ(models_->encoderCalls(), 3u);
    EXPECT_EQ(manager_->processedChunks(), 3);
}

TEST_F(StreamingEouAsrManagerTest, FinishDecodesEveryWholeWindowThenThePaddedRest) {
    load({{0, {{0, {1}}}}, {1, {{0, {2}}}}, {2, {{0, {3}}}}});
    // Two whole windows and 500 samples more, none decoded yet.
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560 + 1280 + 500)));
    // The whole windows start at 0 and 1280. From 2560 on, 4340 − 2560 = 1780 samples remain, and
    // padding makes them the third window, which brings the final "s".
    EXPECT_EQ(manager_->finish(), "hello worlds");
    EXPECT_EQ(models_->encoderCalls(), 3u);
    // Finishing takes the tokens and their times along with the text, while the window counter
    // checked below stays.
    EXPECT_EQ(manager_->getTokenTimestampsMs(), std::vector<std::int64_t>{});
    EXPECT_EQ(manager_->getRawTokenStrings(), std::vector<std::string>{});
    // Nothing buffered: no encoder call, and the transcript was taken.
    EXPECT_EQ(manager_->finish(), "");
    EXPECT_EQ(models_->encoderCalls(), 3u);
    // The stream goes on from its counters.
    EXPECT_EQ(manager_->processedChunks(), 3);
}

TEST_F(StreamingEouAsrManagerTest, InjectedSilenceIsBufferedZeros) {
    load({});
    // Half a second is 0.5 × 16000 = 8000 samples, which are cut into windows like appended audio.
    manager_->injectSilence(0.5);
    manager_->processBufferedAudio();
    // 8000 samples: windows at 0, 1280, …, 5120; 1600 left for finish.
    EXPECT_EQ(models_->encoderCalls(), 5u);
    manager_->finish();
    EXPECT_EQ(models_->encoderCalls(), 6u);
    sonqua::AudioMelSpectrogram mel(16000, 128, 512, 160, 400, 0.97f, 1, std::ldexp(1.0f, -24),
                                    sonqua::AudioMelSpectrogram::LogFloorMode::additive, false);
    // The padded rest is silence too, so the last window must have the features of 2560 zeros.
    const auto silence = mel.computeFlat(std::vector<float>(2560), 0.0f);
    EXPECT_EQ(models_->melInputs().back(), std::vector<float>(silence.mel.begin(), silence.mel.end()));
    // Negative, NaN and infinite durations are refused, as is 1e300, whose sample count fits no
    // 64-bit integer.
    for (double bad : {-0.1, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        EXPECT_THROW(manager_->injectSilence(bad), std::invalid_argument) << bad;
    }
    manager_->processBufferedAudio();
    // The refused calls buffered nothing, so no further window is decoded.
    EXPECT_EQ(models_->encoderCalls(), 6u);
}

TEST_F(StreamingEouAsrManagerTest, AResetStartsANewStreamOnTheLoadedModels) {
    load({{0, {{0, {1}}}}, {1, {{0, {2}}}}});
    // Two windows are decoded and 3940 − 2560 = 1380 samples stay for the reset to drop. If they
    // were kept, the next 2560 samples would complete two windows instead of one.
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(3840 + 100)));
    manager_->processBufferedAudio();
    EXPECT_EQ(manager_->getPartialTranscript(), "hello world");
    manager_->reset();
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    EXPECT_EQ(manager_->processedChunks(), 0);
    EXPECT_FALSE(manager_->eouDetected());
    // Zero caches again (window 0 of the script) and the blank as the decoder's last token.
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
    manager_->processBufferedAudio();
    EXPECT_EQ(models_->windowsSeen(), (std::vector<std::int64_t>{0, 1, 0}));
    EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    // The last window takes three steps, token and blank on frame 0 and blank on frame 1, so its
    // first target is third from the end.
    EXPECT_EQ(models_->targets()[models_->targets().size() - 3], RnntDecoder::blankId);
    EXPECT_EQ(manager_->getTokenTimestampsMs(), std::vector<std::int64_t>{0});

    // Unlike a reset, cleanup also gives up the models: audio can still be appended, but decoding
    // and finishing fail as they do before a load.
    manager_->cleanup();
    EXPECT_EQ(manager_->getPartialTranscript(), "");
    manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
    EXPECT_EQ(asrErrorMessage([&] { manager_->processBufferedAudio(); }), ASRError::notInitialized().what());
    EXPECT_EQ(asrErrorMessage([&] { manager_->finish(); }), ASRError::notInitialized().what());
}

TEST_F(StreamingEouAsrManagerTest, TheFusedStageIsUsedOnlyWhenAskedForExactlyAndPresent) {
    // The variable's value, whether the stage is in the folder, and whether it is then used.
    struct Case {
        std::optional<std::string> value;
        bool present;
        bool fused;
    };
    for (const Case& c : {Case{"1", true, true}, Case{"1", false, false}, Case{"true", true, false},
                          Case{std::nullopt, true, false}}) {
        SCOPED_TRACE(c.value.value_or("unset") + (c.present ? " present" : " absent"));
        // A new log for each case, so a line from an earlier case cannot satisfy this one.
        RecognizerLog log("StreamingEOU");
        if (c.value) {
            environment_.set("SONQ_EOU_FUSED", *c.value);
        } else {
            environment_.unset("SONQ_EOU_FUSED");
        }
        script({{0, {{0, {1}}}}}, StreamingChunkSize::ms160, c.present);
        manager_->loadModelsFrom(models_->folder());
        EXPECT_EQ(manager_->usesFusedStage(), c.fused);
        const auto lines = log.messages();
        EXPECT_EQ(contains(lines,
                           "SONQ_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)"),
                  c.fused);
        // Asking for the stage when it is absent is no error: the line is logged and the separate
        // decoder and joint are used.
        EXPECT_EQ(
            contains(lines, "SONQ_EOU_FUSED=1 set but decoder_joint_decision_fused.mlmodelc not found in " +
                                models_->folder().string() + "; using reference decoder+joint path"),
            c.value == "1" && !c.present);
        EXPECT_TRUE(contains(lines, "Loading CoreML models from " + models_->folder().string() + "..."));
        EXPECT_TRUE(contains(lines, "Models loaded successfully."));
        manager_->appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
        manager_->processBufferedAudio();
        // The transcript is the same on both paths.
        EXPECT_EQ(manager_->getPartialTranscript(), "hello");
    }
}

TEST_F(StreamingEouAsrManagerTest, ABadVocabularyOrAMissingEncoderOutputFails) {
    script({});
    // Overwritten between building and loading; an array is not accepted here, and the error has
    // to name the file.
    tamsel::testing::writeFile(models_->folder() / "vocab.json", R"(["<unk>", "a"])");
    const auto message = asrErrorMessage([&] { manager_->loadModelsFrom(models_->folder()); });
    EXPECT_NE(message.find((models_->folder() / "vocab.json").string()), std::string::npos) << message;

    auto options = eouScript(StreamingChunkSize::ms160);
    // Loading succeeds without this output; its absence shows at the first window, which is then
    // not counted.
    options.omittedOutputs["streaming_encoder"] = {"encoded_output"};
    ScriptedEouModels withoutOutput(options);
    StreamingEouAsrManager manager({}, StreamingChunkSize::ms160);
    manager.loadModelsFrom(withoutOutput.folder());
    manager.appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(2560)));
    EXPECT_EQ(asrErrorMessage([&] { manager.processBufferedAudio(); }),
              "ASR processing failed: Missing encoder output");
    EXPECT_EQ(manager.processedChunks(), 0);
}

TEST_F(StreamingEouAsrManagerTest, CapturedFeaturesAreDumpedWithTheirCount) {
    RecognizerLog log("StreamingEOU");
    models_ = std::make_unique<ScriptedEouModels>(eouScript(StreamingChunkSize::ms160));
    StreamingEouAsrManager manager({}, StreamingChunkSize::ms160, 1280, true);
    manager.loadModelsFrom(models_->folder());
    manager.appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(3840)));
    manager.processBufferedAudio();
    tamsel::testing::TemporaryDirectory directory;
    const fs::path file = directory.path() / "features.json";
    manager.saveDebugFeatures(file);
    const auto dump = nlohmann::json::parse(std::ifstream(file));
    // 3840 samples make two windows, each of 128 mel bins by 17 frames: 2 × 2176 = 4352 values,
    // the count in the log line.
    EXPECT_EQ(dump["count"], 2 * 128 * 17);
    ASSERT_EQ(dump["mel_features"].size(), 2u * 128 * 17);
    EXPECT_EQ(dump["mel_features"][0].get<float>(), models_->melInputs()[0][0]);
    EXPECT_TRUE(contains(log.messages(), "Dumped 4352 features to " + file.string()));
}

// The model hub on 127.0.0.1 and a private data folder.
class StreamingEouDownloadTest : public tamsel::testing::HubTest {
protected:
    // Redirects the data folder before any default directory is looked up, and publishes a set
    // whose first two windows give "hello" and "world".
    StreamingEouDownloadTest() {
        environment_.set("XDG_DATA_HOME", (data_.path() / "data").string());
        environment_.unset("SONQ_EOU_FUSED");
        auto options = eouScript(StreamingChunkSize::ms160);
        options.tokens = {{0, {{0, {1}}}}, {1, {{0, {2}}}}};
        options.fusedStage = true;
        models_ = std::make_unique<ScriptedEouModels>(options);
        hub_.addFolder("Ravensk/parakeet-realtime-eou-120m-coreml", "160ms", models_->folder());
    }

    tamsel::testing::TemporaryDirectory data_;
    std::unique_ptr<ScriptedEouModels> models_;
};

TEST_F(StreamingEouDownloadTest, TheDefaultLoadFetchesTheFourRequiredFilesBelowTheDataFolder) {
    EXPECT_EQ(StreamingEouAsrManager::defaultCacheDirectory(),
              data_.path() / "data" / "Sonqua" / "Models" / "parakeet-eou-streaming");
    auto concrete =
        std::make_unique<StreamingEouAsrManager>(platform::ModelConfiguration{}, StreamingChunkSize::ms160);
    // The calls below go through the base class, as for a caller that does not know the concrete
    // type.
    StreamingAsrManager& manager = *concrete;
    manager.loadModels();
    const fs::path folder =
        StreamingEouAsrManager::defaultCacheDirectory() / "parakeet-eou-streaming" / "160ms";
    for (const char* name :
         {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc", "vocab.json"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
    // The hub publishes this stage too, but with SONQ_EOU_FUSED unset it is not downloaded.
    EXPECT_FALSE(fs::exists(folder / "decoder_joint_decision_fused.mlmodelc"));

    std::vector<std::string> partials;
    manager.setPartialTranscriptCallback([&](const std::string& text) { partials.push_back(text); });
    manager.appendAudio(tamsel::testing::streamingInputBuffer(eouSamples(3840)));
    manager.processBufferedAudio();
    EXPECT_EQ(manager.getPartialTranscript(), "hello world");
    EXPECT_EQ(partials, (std::vector<std::string>{"hello", "hello world"}));
    // Token times, raw tokens and end-of-utterance state are separate interfaces, reached by a
    // cast from the base.
    EXPECT_NE(dynamic_cast<sonqua::StreamingAsrTokenTimestampProvider*>(&manager), nullptr);
    EXPECT_NE(dynamic_cast<sonqua::StreamingAsrRawTokenProvider*>(&manager), nullptr);
    EXPECT_NE(dynamic_cast<sonqua::StreamingAsrEouProvider*>(&manager), nullptr);
    // 3840 samples leave 1280 after two windows. Finishing pads them to a third, which has no
    // scripted tokens, so the text stays the same.
    EXPECT_EQ(manager.finish(), "hello world");
    manager.reset();
    manager.cleanup();
    EXPECT_EQ(manager.getPartialTranscript(), "");
}

TEST_F(StreamingEouDownloadTest, AGivenFolderAndConfigurationAreUsed) {
    StreamingEouAsrManager manager({}, StreamingChunkSize::ms160);
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    // The configuration passed here replaces the one given to the constructor, and the root
    // replaces the default folder, which must not even be created.
    manager.loadModels(modelsRoot(), configuration);
    EXPECT_EQ(manager.configuration(), configuration);
    EXPECT_TRUE(fs::exists(modelsRoot() / "parakeet-eou-streaming" / "160ms" / "vocab.json"));
    EXPECT_FALSE(fs::exists(StreamingEouAsrManager::defaultCacheDirectory()));
}

} // namespace
