#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/Model.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneManager.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "Sonqua/TTS/Kokoro/KokoroSingleGraphSynthesizer.h"
#include "tests/Support/KokoroExportGraph.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedKokoroModels;

template <class Call> KokoroAneError kokoroFailure(Call call) {
    try {
        call();
    } catch (const KokoroAneError& error) {
        return error;
    }
    ADD_FAILURE() << "no KokoroAneError";
    return KokoroAneError::downloadFailed("");
}

// An English engine whose model folder holds the single graph of a small generated export (each id
// round(3 / speed) frames of 600 samples; the samples start with the style row, then the ids), its
// vocabulary and default voice; the Linux model set is selected and the hub is one of the test's own.
class KokoroSingleGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        graphs_ = new tamsel::testing::TemporaryDirectory();
        made_ = tamsel::testing::makeKokoroExportGraph(graphs_->path());
    }
    static void TearDownTestSuite() {
        delete graphs_;
        graphs_ = nullptr;
    }

    KokoroSingleGraphTest() {
        AppLogger::setMirrorsToConsole(false);
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.set("HOME", home_.path().string());
        environment_.unset("MODEL_REGISTRY_URL");
        environment_.unset("CI");
        environment_.unset(LinuxModelSet::selectionVariable);
    }
    ~KokoroSingleGraphTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    void SetUp() override {
        ASSERT_TRUE(made_) << "python3-onnx could not make the graph";
        bundle_ = tamsel::testing::writeSingleGraphRepository(repository(), graph());
    }

    static fs::path graph() { return graphs_->path() / "kokoro.onnx"; }
    fs::path models() const { return home_.path() / "models"; }
    fs::path repository() const {
        return KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant::english, models());
    }
    std::unique_ptr<KokoroAneManager> manager() const {
        return std::make_unique<KokoroAneManager>(KokoroAneVariant::english, std::nullopt, models(),
                                                  KokoroAneComputeUnits::cpuOnly());
    }
    // The id of each phoneme in the scripted vocabulary: " .,!?'" then the letters, from 1.
    static std::int32_t idOf(char letter) { return 7 + (letter - 'a'); }

    static inline tamsel::testing::TemporaryDirectory* graphs_ = nullptr;
    static inline bool made_ = false;

    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::ScopedEnvironment environment_;
    fs::path bundle_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(KokoroSingleGraphTest, OnePredictionOfTheGraphSpeaksInPlaceOfTheStageChain) {
    const auto english = manager();
    EXPECT_FALSE(english->isAvailable());
    const KokoroAneSynthesisResult result =
        english->synthesizeFromPhonemesDetailed("abc", std::nullopt, 1.0f);

    // Everything was in the folder: nothing was fetched.
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(english->isAvailable());
    const std::vector<std::int32_t> ids{0, idOf('a'), idOf('b'), idOf('c'), 0};
    EXPECT_EQ(result.inputIds, ids);
    EXPECT_EQ(result.encoderTokens, 5);
    EXPECT_EQ(result.sampleRate, 24000);
    // Three frames an id at speed 1, counted from the samples: the graph reports no durations.
    EXPECT_EQ(result.acousticFrames, 15);
    ASSERT_EQ(result.samples.size(), 15u * 600u);
    EXPECT_TRUE(result.predictedDurations.empty());
    EXPECT_EQ(result.timings, KokoroAneStageTimings());
    EXPECT_EQ(result.phonemes, "abc");
    EXPECT_EQ(result.normalizedText, std::nullopt);
    // The graph got the voice's row for three phonemes (row 2 holds 2 + column / 1000) whole, the timbre
    // first, then the ids.
    const KokoroAneVoicePack voice = ScriptedKokoroModels::voicePack();
    for (std::size_t column = 0; column < 256; ++column) {
        ASSERT_EQ(result.samples[column], voice.storage()[2 * 256 + column]) << column;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(result.samples[256 + i], static_cast<float>(ids[i]));
    }

    // The WAV form: mono 16-bit at the engine's 24 kHz, two bytes a sample after the 44-byte header.
    const std::vector<std::uint8_t> wav = english->synthesizeFromPhonemes("abc", std::nullopt, 1.0f);
    ASSERT_EQ(wav.size(), 44u + 2u * result.samples.size());
    EXPECT_EQ(wav[22] | (wav[23] << 8), 1);
    EXPECT_EQ(wav[24] | (wav[25] << 8) | (wav[26] << 16) | (wav[27] << 24), 24000);
    EXPECT_EQ(wav[34] | (wav[35] << 8), 16);
}

// The graph speaks more frames at lower speeds; a speed slower than it can run (or not a number) is
// refused before it runs, since the frames, and the memory they take, grow without bound as it nears 0.
TEST_F(KokoroSingleGraphTest, TheSpeedReachesTheGraphAndTooSlowASpeedIsRefusedFirst) {
    const auto english = manager();
    struct SpeedCase {
        float speed;
        int framesPerId;
    };
    for (const SpeedCase& c :
         {SpeedCase{0.5f, 6}, SpeedCase{0.8f, 4}, SpeedCase{1.25f, 2}, SpeedCase{4.0f, 1}}) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(english->synthesizeFromPhonemesDetailed("ab", std::nullopt, c.speed).acousticFrames,
                  4 * c.framesPerId);
    }
    for (const float speed : {0.49f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(speed);
        const KokoroAneError refused =
            kokoroFailure([&] { english->synthesizeFromPhonemesDetailed("ab", std::nullopt, speed); });
        EXPECT_EQ(refused.errorCase(), KokoroAneError::Case::inputProcessingFailed);
        EXPECT_NE(refused.message().find("slowest the model runs, 0.5"), std::string::npos)
            << refused.message();
    }
}

// The graph takes at most 512 ids, the two boundary ids included; the result keeps the engine's cap of
// 2000 acoustic frames.
TEST_F(KokoroSingleGraphTest, IdsBeyondTheGraphsLimitAndFramesBeyondTheCapAreRefused) {
    const auto english = manager();
    const KokoroAneError tooLong = kokoroFailure(
        [&] { english->synthesizeFromPhonemesDetailed(std::string(511, 'a'), std::nullopt, 1.0f); });
    EXPECT_EQ(tooLong.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
    EXPECT_EQ(tooLong.count(), 511);
    EXPECT_EQ(
        english->synthesizeFromPhonemesDetailed(std::string(510, 'a'), std::nullopt, 1.0f).encoderTokens,
        512);

    // Ids made elsewhere than by the vocabulary are held to the same limit before the graph runs.
    const auto model = platform::Model::load(bundle_);
    const std::vector<float> half(128, 0.0f);
    const KokoroAneError overLimit = kokoroFailure([&] {
        KokoroSingleGraphSynthesizer::synthesize(std::vector<std::int32_t>(513, 7), half, half, 1.0f, *model);
    });
    EXPECT_EQ(overLimit.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
    EXPECT_EQ(overLimit.count(), 511);
    EXPECT_EQ(kokoroFailure([&] {
                  KokoroSingleGraphSynthesizer::synthesize(std::vector<std::int32_t>(5, 7),
                                                           std::vector<float>(127), half, 1.0f, *model);
              }).errorDescription(),
              "KokoroAne voice pack is invalid: style_s must be length 128, got 127");

    // Four frames an id at 0.8: 500 ids make exactly the cap, 501 one id more.
    EXPECT_EQ(
        english->synthesizeFromPhonemesDetailed(std::string(498, 'a'), std::nullopt, 0.8f).acousticFrames,
        2000);
    const KokoroAneError beyondCap = kokoroFailure(
        [&] { english->synthesizeFromPhonemesDetailed(std::string(499, 'a'), std::nullopt, 0.8f); });
    EXPECT_EQ(beyondCap.errorCase(), KokoroAneError::Case::acousticFramesExceedCap);
    EXPECT_EQ(beyondCap.count(), 2004);
    EXPECT_EQ(beyondCap.cap(), 2000);
}

// A voice file is downloaded: one that is not a whole number of values, or holds other than the 510
// rows the phoneme counts need, fails naming the file.
TEST_F(KokoroSingleGraphTest, AMalformedVoiceFileFailsNamingIt) {
    const fs::path voice = repository() / "af_heart.bin";
    const std::string whole = ScriptedKokoroModels::voicePack().binaryData();
    struct VoiceCase {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    const std::vector<VoiceCase> cases{
        {"not whole values", whole.substr(0, whole.size() - 1), "file size 522239 is not a multiple"},
        {"a row short", whole.substr(0, 509 * 256 * 4), "got 130304"},
        {"one value short", whole.substr(0, whole.size() - 4), "got 130559"},
        {"empty", "", "got 0"},
    };
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        tamsel::testing::writeFile(voice, c.bytes);
        const KokoroAneError error =
            kokoroFailure([&] { manager()->synthesizeFromPhonemesDetailed("ab", std::nullopt, 1.0f); });
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::invalidVoicePack);
        EXPECT_NE(error.message().find(c.problem), std::string::npos) << error.message();
        EXPECT_NE(error.message().find(voice.string()), std::string::npos) << error.message();
    }
}

// A graph cut short after its bundle was described fails on its size; one described as cut short is
// refused by the runtime. Either way the load fails naming the graph's file, and nothing is loaded.
TEST_F(KokoroSingleGraphTest, ATruncatedGraphFailsNamingTheFile) {
    const std::string bytes = tamsel::testing::readFile(graph());
    const fs::path file = bundle_ / std::string(KokoroOnnxExport::graphFile);
    tamsel::testing::writeFile(file, bytes.substr(0, bytes.size() / 2));
    for (const bool describedAsCut : {false, true}) {
        SCOPED_TRACE(describedAsCut);
        if (describedAsCut) {
            KokoroOnnxExport::bundleManifest(fs::file_size(file)).writeBundle(bundle_);
        }
        const auto english = manager();
        try {
            english->synthesizeFromPhonemesDetailed("ab", std::nullopt, 1.0f);
            ADD_FAILURE() << "a truncated graph loaded";
        } catch (const platform::Error& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find("model.onnx"), std::string::npos) << said;
            EXPECT_NE(said.find(bundle_.string()), std::string::npos) << said;
        }
        EXPECT_FALSE(english->isAvailable());
    }
}

// The graph is fetched straight into its bundle's folder and the description written last, so a folder
// cut short before that holds no whole bundle: the engine fetches the export again rather than load it.
TEST_F(KokoroSingleGraphTest, ABundleWithoutItsDescriptionIsFetchedAgain) {
    fs::remove(bundle_ / "coremldata.bin");
    fs::remove(bundle_ / "tamsel-model.json");
    EXPECT_THROW(manager()->synthesizeFromPhonemesDetailed("ab", std::nullopt, 1.0f), platform::Error);
    ASSERT_FALSE(hub_.requests().empty());
    EXPECT_EQ(hub_.requests().front().path,
              tamsel::testing::LoopbackHubServer::resolvePath(KokoroOnnxExport::repository, "onnx/model.onnx",
                                                              KokoroOnnxExport::revision));
}

// On the Linux model set the voices come from the export's repository at its pinned revision: the raw
// style table, taken only at its size; anything else is a voice not found.
TEST_F(KokoroSingleGraphTest, VoicesAreFetchedFromTheExportAtItsRevision) {
    const std::string repository(KokoroOnnxExport::repository);
    const std::string revision(KokoroOnnxExport::revision);
    const std::string table = ScriptedKokoroModels::voicePack().binaryData();
    hub_.addFile(repository, "voices/af_bella.bin", table, {}, revision);
    hub_.addFile(repository, "voices/am_adam.bin", table.substr(0, table.size() - 4), {}, revision);

    const fs::path bella = KokoroAneResourceDownloader::ensureVoicePack("af_bella", this->repository(),
                                                                        KokoroAneVariant::english);
    EXPECT_EQ(bella, this->repository() / "af_bella.bin");
    EXPECT_EQ(tamsel::testing::readFile(bella), table);
    ASSERT_FALSE(hub_.requests().empty());
    EXPECT_EQ(hub_.requests().back().path,
              tamsel::testing::LoopbackHubServer::resolvePath(repository, "voices/af_bella.bin", revision));

    for (const char* voice : {"am_adam", "bf_emma"}) {
        SCOPED_TRACE(voice);
        const KokoroAneError error = kokoroFailure([&] {
            KokoroAneResourceDownloader::ensureVoicePack(voice, this->repository(),
                                                         KokoroAneVariant::english);
        });
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::voiceNotFound);
        EXPECT_EQ(error.available().size(), 54u);
        EXPECT_FALSE(fs::exists(this->repository() / (std::string(voice) + ".bin")));
    }
    // The engine speaks with a fetched voice.
    EXPECT_EQ(manager()->synthesizeFromPhonemesDetailed("ab", std::string("af_bella"), 1.0f).encoderTokens,
              4);
}

} // namespace
} // namespace sonqua
