/*
 * Pins down how VadManager cuts audio into 4096-sample windows, runs a model on each and reports
 * its probability, using a scripted model in place of a real network. The scripted model records
 * the audio, hidden and cell inputs of its calls in order, so the tests index those records by
 * call number and the order of calls within a test matters. Results and errors are checked
 * together with the log lines that go with them, read through a log capture. The last two tests
 * take the model through a loopback hub or a map of loaded models instead of handing it straight
 * to the manager.
 */
#include "Sonqua/Audio/VadManager.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Media/AudioFormat.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Audio/AudioWAV.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedVadModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedSileroModel;

VadConfig vadConfig(float threshold) {
    VadConfig config;
    config.defaultThreshold = threshold;
    return config;
}

// A repeating ramp from 0 to 0.24975, so samples near a window's edge can be told apart: sample
// 4032 is 32 / 4000 = 0.008, sample 4095 is 0.02375 and sample 4096 is 0.024. A window cut or
// padded one sample off would not match.
std::vector<float> vadRamp(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<float>(i % 1000) / 4000.0f;
    }
    return samples;
}

// Keeps only the manager's own category, in logged order, so that tests can read the newest lines
// from the back whatever else was logged.
std::vector<std::string> vadLogLines(const platform::LogCapture& capture) {
    std::vector<std::string> lines;
    for (const auto& entry : capture.entries()) {
        if (entry.category == "VadManager") {
            lines.push_back(entry.message);
        }
    }
    return lines;
}

// Turns console mirroring off for the length of a test. Log lines are read from the capture
// instead, and the destructor puts the earlier setting back.
class VadManagerTest : public ::testing::Test {
protected:
    VadManagerTest() { AppLogger::setMirrorsToConsole(false); }
    ~VadManagerTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    // This initializer runs before the constructor's body, so it holds the setting as it was
    // before mirroring was turned off.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
    platform::LogCapture capture_;
};

TEST_F(VadManagerTest, WindowsAreFittedToFourThousandNinetySixSamples) {
    ScriptedSileroModel model;
    VadManager manager(vadConfig(0.5f), model.model());
    const std::vector<float> samples = vadRamp(5000);

    // 4097 samples: a full window, then one sample repeated to a window, after the first's context.
    const std::vector<VadResult> results = manager.processAudioSamples(std::span(samples).first(4097));
    // 4097 samples are one more than a window holds, and the single sample left over still gets a
    // window of its own.
    ASSERT_EQ(results.size(), 2u);
    const auto inputs = model.audioInputs();
    ASSERT_EQ(inputs.size(), 2u);
    // Each model input is 64 samples of context followed by the 4096 of the window. Nothing comes
    // before the first window, so its context is zeros.
    EXPECT_EQ(std::vector<float>(inputs[0].begin(), inputs[0].begin() + 64), std::vector<float>(64, 0.0f));
    EXPECT_EQ(std::vector<float>(inputs[0].begin() + 64, inputs[0].end()),
              std::vector<float>(samples.begin(), samples.begin() + 4096));
    EXPECT_EQ(std::vector<float>(inputs[1].begin(), inputs[1].begin() + 64),
              std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));
    // A short window is filled up with its last sample, not with zeros. Here that sample is the
    // only one, 0.024, so the whole window is constant.
    EXPECT_EQ(std::vector<float>(inputs[1].begin() + 64, inputs[1].end()),
              std::vector<float>(4096, samples[4096]));
    EXPECT_FLOAT_EQ(results[1].probability, samples[4096]);
    // The context handed on is the tail of the window after padding, so it holds the repeated
    // sample and not the audio before it.
    EXPECT_EQ(results[1].outputState.context, std::vector<float>(64, samples[4096]));

    // 5000 samples: the first 4096; the next context is samples 4032 to 4095.
    const VadResult cut = manager.processChunk(samples);
    // Calls 0 and 1 were the two windows above, so this chunk is call 2.
    const std::vector<float> cutInput = model.audioInputs()[2];
    EXPECT_EQ(std::vector<float>(cutInput.begin() + 64, cutInput.end()),
              std::vector<float>(samples.begin(), samples.begin() + 4096));
    // processChunk runs one window only: the last 904 of the 5000 samples reach neither the model
    // nor the context.
    EXPECT_EQ(cut.outputState.context, std::vector<float>(samples.begin() + 4032, samples.begin() + 4096));

    // Empty: 4096 zeros.
    const VadResult empty = manager.processChunk({});
    // An empty chunk still costs a prediction, on 64 + 4096 = 4160 zeros, whereas empty input to
    // processAudioSamples gives no windows and so no results.
    EXPECT_EQ(model.audioInputs()[3], std::vector<float>(4160, 0.0f));
    EXPECT_EQ(empty.probability, 0.0f);
    EXPECT_TRUE(manager.processAudioSamples({}).empty());
}

TEST_F(VadManagerTest, TheStatePassesFromWindowToWindow) {
    ScriptedSileroModel model;
    VadManager manager(vadConfig(0.5f), model.model());
    const std::vector<VadResult> results =
        manager.processAudioSamples(ScriptedSileroModel::signal({0.1f, 0.2f, 0.3f}));
    ASSERT_EQ(results.size(), 3u);
    const auto hidden = model.hiddenInputs();
    const auto cell = model.cellInputs();
    // The scripted model raises its state by one a call, so window i must receive i: zeros for the
    // first, then 1 and 2. The third window's output is therefore 3. A state dropped between
    // windows would show up as a repeated 0.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(hidden[i], std::vector<float>(128, static_cast<float>(i)));
        EXPECT_EQ(cell[i], std::vector<float>(128, static_cast<float>(i)));
    }
    EXPECT_EQ(results[2].outputState.hiddenState, std::vector<float>(128, 3.0f));
    EXPECT_EQ(results[2].outputState.cellState, std::vector<float>(128, 3.0f));
    EXPECT_EQ(results[2].outputState.context, std::vector<float>(64, 0.3f));

    // No state is the initial one.
    const VadResult withNone = manager.processChunk(ScriptedSileroModel::signal({0.4f}));
    // The manager keeps no state between processChunk calls. After the three windows above, a call
    // without a state and one with the initial state send the model identical inputs, as calls 3
    // and 4.
    const VadResult withInitial =
        manager.processChunk(ScriptedSileroModel::signal({0.4f}), VadState::initial());
    EXPECT_EQ(withNone.outputState, withInitial.outputState);
    EXPECT_EQ(model.hiddenInputs()[3], model.hiddenInputs()[4]);
    EXPECT_EQ(model.audioInputs()[3], model.audioInputs()[4]);
    EXPECT_EQ(VadState::initial(), (VadState{std::vector<float>(128, 0.0f), std::vector<float>(128, 0.0f),
                                             std::vector<float>(64, 0.0f)}));
}

// The comparison with the threshold is inclusive. 0.25 has an exact float value, so the equal case
// is not blurred by rounding: 0.25 counts as voice and 0.24 does not.
TEST_F(VadManagerTest, AProbabilityEqualToTheThresholdIsVoice) {
    ScriptedSileroModel model;
    VadManager manager(vadConfig(0.25f), model.model());
    struct Case {
        float probability;
        bool voice;
    };
    for (const Case c : {Case{0.25f, true}, Case{0.24f, false}, Case{0.9f, true}, Case{0.0f, false}}) {
        const VadResult result = manager.processChunk(ScriptedSileroModel::signal({c.probability}));
        EXPECT_FLOAT_EQ(result.probability, c.probability);
        EXPECT_EQ(result.isVoiceActive, c.voice) << c.probability;
        EXPECT_GE(result.processingTime, 0.0);
    }
    EXPECT_EQ(manager.currentConfig(), vadConfig(0.25f));
    EXPECT_EQ(VadConfig::defaultConfig(),
              (VadConfig{0.85f, false, platform::ComputeUnits::cpuAndNeuralEngine}));
    EXPECT_EQ(VadConfig::defaultConfig().computeUnits.rawValue(), 3);
}

TEST_F(VadManagerTest, OutputsAreFoundByNameThenByContainment) {
    struct Case {
        std::vector<std::string> outputs;
        float expected;
    };
    // The first output named carries the probability 0.75, any other 0.25.
    const Case cases[] = {
        {{"VAD_OUTPUT_0"}, 0.75f},
        {{"vad_output", "VAD_OUTPUT_0"}, 0.75f},
        {{"prefix_vad_output_suffix"}, 0.75f},
    };
    // A lone upper-case name is accepted, and so is a longer name that contains the wanted one.
    // With both spellings present, reading 0.75 and not 0.25 shows that "vad_output" was taken
    // ahead of "VAD_OUTPUT_0".
    for (const Case& c : cases) {
        ScriptedSileroModel model(ScriptedSileroModel::Options{.probabilityOutputs = c.outputs});
        VadManager manager(vadConfig(0.5f), model.model());
        EXPECT_FLOAT_EQ(manager.processChunk(ScriptedSileroModel::signal({0.75f})).probability, c.expected)
            << c.outputs.front();
    }
}

TEST_F(VadManagerTest, AMissingOutputFailsTheWindow) {
    // log is the line written where the output is missed, and carried is the detail of the error
    // that then reaches the caller.
    struct Case {
        ScriptedSileroModel::Options options;
        std::string log;
        std::string carried;
    };
    const Case cases[] = {
        {{.probabilityOutputs = {}}, "No vad output found", "Model processing failed: No VAD output"},
        {{.hiddenOutput = ""},
         "No new hidden state output found",
         "Model processing failed: No new hidden state output"},
        {{.cellOutput = ""},
         "No new cell state output found",
         "Model processing failed: No new cell state output"},
    };
    for (const Case& c : cases) {
        ScriptedSileroModel model(c.options);
        VadManager manager(vadConfig(0.5f), model.model());
        try {
            manager.processChunk(ScriptedSileroModel::signal({0.5f}));
            FAIL() << c.log;
        } catch (const VadError& error) {
            EXPECT_EQ(error.errorCase(), VadError::Case::modelProcessingFailed);
            EXPECT_EQ(error.detail(), c.carried);
            // what() puts its own prefix before the detail. The detail already begins with the
            // same words here, so they appear twice, in the message and in the last log line
            // alike.
            EXPECT_EQ(std::string(error.what()), "Model processing failed: " + c.carried);
        }
        const auto lines = vadLogLines(capture_);
        // The capture spans all the cases, so earlier cases' lines are still in it. Only the
        // newest two belong to this one: the specific cause, then the general failure.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.log);
        EXPECT_EQ(lines.back(), "Model processing failed: " + c.carried);
    }
}

TEST_F(VadManagerTest, FailuresOfTheModelAndMissingModels) {
    ScriptedSileroModel model;
    VadManager manager(vadConfig(0.5f), model.model());
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_EQ(vadLogLines(capture_).back(), "VAD initialized with provided model");
    // Only the next prediction fails. The signal holds two windows, so the single call counted
    // below shows that the first failure ends the run before the second window is tried.
    model.failNext(1);
    const std::vector<float> samples = ScriptedSileroModel::signal({0.5f, 0.5f});
    try {
        manager.processAudioSamples(samples);
        FAIL() << "no error";
    } catch (const VadError& error) {
        // An exception from the model is carried as its bare message, without the prefix that a
        // missing output's detail has.
        EXPECT_EQ(error.detail(), "scripted prediction failure");
    }
    EXPECT_EQ(vadLogLines(capture_).back(), "Model processing failed: scripted prediction failure");
    EXPECT_EQ(model.calls(), 1u);

    // This constructor leaves the manager without a model. Constructing it succeeds, and the error
    // comes only when a chunk is processed.
    VadManager unloaded(false, VadConfig::defaultConfig());
    EXPECT_FALSE(unloaded.isAvailable());
    try {
        unloaded.processChunk(samples);
        FAIL() << "no error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.errorCase(), VadError::Case::notInitialized);
        EXPECT_EQ(std::string(error.what()), "VAD system not initialized");
    }
    EXPECT_EQ(std::string(VadError::modelLoadingFailed().what()), "Failed to load VAD model");
}

TEST_F(VadManagerTest, FilesAreReadAsSixteenKilohertzMono) {
    ScriptedSileroModel model;
    VadManager manager(vadConfig(0.5f), model.model());
    tamsel::testing::TemporaryDirectory folder;
    const std::vector<float> samples = ScriptedSileroModel::signal({0.5f, 0.25f});
    const std::vector<std::uint8_t> wav = AudioWAV::data(samples, 16000, false);
    tamsel::testing::writeFile(folder.path() / "speech.wav", std::string(wav.begin(), wav.end()));
    const std::vector<VadResult> results = manager.process(folder.path() / "speech.wav");
    ASSERT_EQ(results.size(), 2u);
    // Samples that went through a WAV file are held to a tolerance of 0.001, while those from the
    // float buffer below must match to float precision.
    EXPECT_NEAR(results[0].probability, 0.5f, 1e-3);
    EXPECT_NEAR(results[1].probability, 0.25f, 1e-3);
    EXPECT_EQ(manager.process(std::span<const float>(samples)).size(), 2u);

    // A buffer in the target format gives its samples as they are.
    auto buffer = platform::AudioPCMBuffer::make(
        *platform::AudioFormat::make(platform::AudioFormat::CommonFormat::pcmFloat32, 16000, 1, false),
        static_cast<std::uint32_t>(samples.size()));
    // The count given to make is the capacity. The frame length says how many frames are in use,
    // so it is set to the full count before the samples are copied in.
    buffer->setFrameLength(static_cast<std::uint32_t>(samples.size()));
    std::copy(samples.begin(), samples.end(), buffer->floatChannelData(0));
    const std::vector<VadResult> fromBuffer = manager.process(*buffer);
    ASSERT_EQ(fromBuffer.size(), 2u);
    EXPECT_FLOAT_EQ(fromBuffer[1].probability, 0.25f);
}

// Loading through the model hub from the loopback hub.
class VadManagerLoadingTest : public tamsel::testing::HubTest {
protected:
    // The scripted model's bundle is put on the hub before a test body runs, so a manager built
    // there can download it.
    VadManagerLoadingTest() {
        hub_.addFolder(tamsel::testing::vadRepo, tamsel::testing::vadBundle, model_.bundle());
    }

    // Gives the test a home of its own, so the load into the default folder lands under its data
    // home and not in the user's.
    tamsel::testing::IsolatedHome home_;
    ScriptedSileroModel model_;
};

TEST_F(VadManagerLoadingTest, TheModelIsLoadedThroughTheHub) {
    VadConfig config = vadConfig(0.5f);
    config.computeUnits = platform::ComputeUnits::cpuOnly;
    const fs::path base = modelsRoot();
    VadManager manager(config, base, {}, context());
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(fs::exists(base / "Models" / "silero-vad" / tamsel::testing::vadBundle));
    const auto lines = logLines("VadManager");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "VAD model loaded successfully");
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(VAD system initialized in \d+\.\d\ds)")))
        << lines.back();
    EXPECT_EQ(lines.back(), "VAD system initialized in 0.00s");
    // Shows that the downloaded bundle gives a working model, not merely that its files arrived.
    EXPECT_FLOAT_EQ(manager.processChunk(ScriptedSileroModel::signal({0.75f})).probability, 0.75f);

    // The default base folder is Application Support/Sonqua.
    VadManager defaultPlace(config, {}, context());
    EXPECT_TRUE(
        fs::exists(home_.dataHome() / "Sonqua" / "Models" / "silero-vad" / tamsel::testing::vadBundle));
}

TEST_F(VadManagerLoadingTest, ALoadWithoutTheModelFails) {
    try {
        // The model is looked up by its bundle name. A map holding a usable model under another
        // name still fails, and the same model under the expected name is returned below.
        VadManager::unifiedModel({{"other.mlmodelc", model_.model()}}, AppLogger("VadManager"));
        FAIL() << "no error";
    } catch (const VadError& error) {
        EXPECT_EQ(error.errorCase(), VadError::Case::modelLoadingFailed);
    }
    EXPECT_EQ(logLines("VadManager").back(), "Failed to load VAD model from downloaded models");
    EXPECT_EQ(
        VadManager::unifiedModel({{tamsel::testing::vadBundle, model_.model()}}, AppLogger("VadManager")),
        model_.model());
}

} // namespace
} // namespace sonqua
