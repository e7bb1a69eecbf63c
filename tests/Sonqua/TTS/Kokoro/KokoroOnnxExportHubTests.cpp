/*
 * Runs the engine on the published Kokoro export itself: loads its graph and alphabet, speaks at
 * several speeds, and has spoken sentences recognized back. Each test first calls fetched() for
 * the files it needs and skips when the hub cannot be reached, while other download errors fail
 * it. The files land under modelsRoot(), where exportFolder() and the managers then look for them.
 * The fixture clears the environment variables that would change the hub or the model set, and
 * keeps the log off the console while a test runs.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/Kokoro/KokoroAneManager.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVocab.h"
#include "Sonqua/TTS/Kokoro/KokoroSingleGraphSynthesizer.h"
#include "tests/Support/HubReachability.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WordErrorRate.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
namespace names = ModelNames::KokoroAne;

// "The harbour plans were approved this morning." in the engine's phonemes.
const std::string sentencePhonemes =
    "\u00f0\u0259 h\u02c8\u0251\u0279b\u0259\u0279 pl\u02c8\u00e6nz w\u025c\u0279 \u0259p\u0279\u02c8uvd "
    "\u00f0\u026as m\u02c8\u0254\u0279n\u026a\u014b.";

fs::path modelsRoot() {
    return TtsCacheDirectory::ensure() / std::string(KokoroAneResourceDownloader::modelsSubdirectory);
}

// Has to start from the root that fetched() downloads into, or the tests would read a folder
// nothing was fetched to.
fs::path exportFolder() {
    return KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant::english, modelsRoot());
}

// The export's files that make `required`, fetched by name through the download stack into the engine's
// model cache (kept between runs) at the pinned revision, or false after printing the skip line when the
// hub does not serve them here.
bool fetched(const std::set<std::string>& required, const std::string& what) {
    try {
        LinuxModelDownloader::download(KokoroOnnxExport::entry(), modelsRoot(), required,
                                       DownloadConfig::defaultConfig(), {}, std::nullopt, {});
        return true;
    } catch (...) {
        // Only an unreachable hub counts as a reason to skip. Anything else is thrown on
        // unchanged, so that a broken download shows up as a failure and not as a skipped test.
        if (!tamsel::testing::hubUnreachable(std::current_exception())) {
            throw;
        }
        std::printf("skipped: %s is not reachable from this machine\n", what.c_str());
        return false;
    }
}

// This and defaultVoice are only wording for the skip line; what gets fetched is decided by the
// set passed beside them.
const std::string graphAndAlphabet =
    std::string(KokoroOnnxExport::repository) + " " + std::string(KokoroOnnxExport::graphFile);
const std::string defaultVoice = std::string(KokoroOnnxExport::repository) + " voices/af_heart.bin";

class KokoroOnnxExportHubTest : public ::testing::Test {
protected:
    KokoroOnnxExportHubTest() {
        // The skip is the test's one line of output.
        AppLogger::setMirrorsToConsole(false);
        // REGISTRY_URL, for one, points downloads at another hub, so a value left in the shell
        // could have these tests check something other than the published files.
        for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL", LinuxModelSet::selectionVariable}) {
            environment_.unset(name);
        }
    }
    ~KokoroOnnxExportHubTest() override { AppLogger::setMirrorsToConsole(mirrors_); }

    // Leaves the voice out, which is enough for tests that pass the style row themselves.
    static std::set<std::string> graphAndVocabulary() {
        return {std::string(names::singleGraph), std::string(names::vocab)};
    }

    tamsel::testing::ScopedEnvironment environment_;
    // Initialized before the constructor's body turns mirroring off, so it holds the setting from
    // before the test, which the destructor puts back.
    bool mirrors_ = AppLogger::mirrorsToConsole();
};

// The published graph loads with our mapping of its ports (the runtime's own inputs and outputs are checked
// against it at load), and its alphabet becomes the engine's vocabulary.
TEST_F(KokoroOnnxExportHubTest, TheHubsGraphLoadsOnOurMappingOfItsPortsAndItsAlphabetIsTheVocabulary) {
    // GTEST_SKIP() returns only from the function it stands in. That is why fetched() reports a
    // bool and each test skips for itself.
    if (!fetched(graphAndVocabulary(), graphAndAlphabet)) {
        GTEST_SKIP();
    }
    // The single graph is a folder, the bundle, with the ONNX file inside it.
    const fs::path bundle = exportFolder() / std::string(names::singleGraph);
    const auto model = platform::Model::load(bundle);
    const platform::ModelDescription& description = model->modelDescription();
    // The manifest is made with the size of the file on disk, so this comparison is about the
    // description and cannot fail over a size noted elsewhere.
    EXPECT_EQ(description,
              KokoroOnnxExport::bundleManifest(fs::file_size(bundle / "model.onnx")).description);

    const KokoroAneVocab vocab = KokoroAneVocab::load(exportFolder() / std::string(names::vocab));
    // The ids are not positions in the list: there are 114 entries, yet one of them has id 156.
    // They have to be taken as the alphabet gives them and not counted out.
    EXPECT_EQ(vocab.map().size(), 114u);
    EXPECT_EQ(vocab.map().at("\u0259"), 83);
    EXPECT_EQ(vocab.map().at("\u02c8"), 156);
    EXPECT_EQ(vocab.map().at(" "), 16);
    EXPECT_FALSE(vocab.map().contains("$"));
}

// Without a voice file, a fixed style row (zeros): the sentence comes out as whole frames of finite samples,
// as long as speech of its phonemes would be, and longer at a lower speed by about the speed ratio.
TEST_F(KokoroOnnxExportHubTest, AFixedStyleRowSpeaksASentenceForAPlausibleLengthThatScalesWithTheSpeed) {
    if (!fetched(graphAndVocabulary(), graphAndAlphabet)) {
        GTEST_SKIP();
    }
    const auto model = platform::Model::load(exportFolder() / std::string(names::singleGraph));
    const KokoroAneVocab vocab = KokoroAneVocab::load(exportFolder() / std::string(names::vocab));
    const std::vector<std::int32_t> ids = vocab.encode(sentencePhonemes);
    // The byte length of the string would be too large a divisor, since characters such as the
    // schwa take two bytes in UTF-8.
    const double phonemes = static_cast<double>(KokoroAneVocab::phonemeLength(sentencePhonemes));
    // Passed twice, as both 128-value halves of the 256-value style row.
    const std::vector<float> half(128, 0.0f);
    double slow = 0;
    double fast = 0;
    for (const float speed : {0.8f, 1.0f, 1.25f}) {
        SCOPED_TRACE(speed);
        const KokoroAneSynthesisResult result =
            KokoroSingleGraphSynthesizer::synthesize(ids, half, half, speed, *model);
        const double seconds = result.durationSeconds();
        std::printf("speed %.2f: %.3f s, %d frames\n", speed, seconds, result.acousticFrames);
        EXPECT_EQ(result.samples.size() % KokoroOnnxExport::samplesPerFrame, 0u);
        EXPECT_TRUE(std::ranges::all_of(result.samples, [](float sample) { return std::isfinite(sample); }));
        // Wide bounds in seconds per phoneme, meant to catch audio that is cut off or runs on: 40
        // phonemes may last from 1.2 to 8 seconds.
        EXPECT_GE(seconds / phonemes, 0.03);
        EXPECT_LE(seconds / phonemes, 0.2);
        // The exact comparison holds because both sides are the same float literal. Against the
        // double 0.8 it would never match, and slow would stay 0.
        if (speed == 0.8f) {
            slow = seconds;
        } else if (speed == 1.25f) {
            fast = seconds;
        }
    }
    // The expected ratio is 1.5625 and the tolerance a tenth of it, so 1.406 to 1.719 passes.
    // Durations come in whole frames, so an exact ratio cannot be asked for.
    EXPECT_NEAR(slow / fast, 1.25 / 0.8, 0.1 * 1.25 / 0.8);
}

// The same text at speeds 0.8 and 1.25 with the engine's default voice: the durations scale within 10% of
// the speed ratio.
TEST_F(KokoroOnnxExportHubTest, TheSameTextAtSpeeds0_8And1_25ScalesItsDurationByTheSpeedRatio) {
    if (!fetched(names::requiredSingleGraphModels(), defaultVoice)) {
        GTEST_SKIP();
    }
    // No folder is given, so the manager uses its default one, the cache that fetched() fills. The
    // calls below name no voice either, which selects the default voice.
    KokoroAneManager manager(KokoroAneVariant::english, std::nullopt, std::nullopt,
                             KokoroAneComputeUnits::cpuOnly());
    const double slow =
        manager.synthesizeFromPhonemesDetailed(sentencePhonemes, std::nullopt, 0.8f).durationSeconds();
    const double fast =
        manager.synthesizeFromPhonemesDetailed(sentencePhonemes, std::nullopt, 1.25f).durationSeconds();
    std::printf("speed 0.80: %.3f s, speed 1.25: %.3f s, ratio %.3f\n", slow, fast, slow / fast);
    EXPECT_NEAR(slow / fast, 1.25 / 0.8, 0.1 * 1.25 / 0.8);
}

// Ten sentences spoken from text with the default voice and recognized by the dictation recognizer: the
// word error rate of the round trip, printed per sentence, is at most 10% overall.
TEST_F(KokoroOnnxExportHubTest, TenSpokenSentencesAreRecognizedBackWithFewWordErrors) {
    if (!fetched(names::requiredSingleGraphModels(), defaultVoice)) {
        GTEST_SKIP();
    }
    // The English phonemizer's lexicon comes from the engine's Core ML repository.
    if (!KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt)) {
        std::printf("skipped: %s us_lexicon_cache.json is not reachable from this machine\n",
                    std::string(Repo(Repo::kokoro).remotePath()).c_str());
        GTEST_SKIP();
    }
    const std::optional<fs::path> recognizerFolder = tamsel::testing::realParakeetV3();
    if (!recognizerFolder) {
        GTEST_SKIP();
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    AsrManager recognizer(ASRConfig::defaultConfig(),
                          AsrModelsLoader::loadLocal(*recognizerFolder, AsrModelVersion::v3, configuration));
    KokoroAneManager speaker(KokoroAneVariant::english, std::nullopt, std::nullopt,
                             KokoroAneComputeUnits::cpuOnly());
    const std::vector<std::string> sentences{
        "The harbour plans were approved this morning after a long debate.",
        "Please send the quarterly report to the finance team by Friday.",
        "The train to the coast leaves from platform four in ten minutes.",
        "She planted tomatoes and beans along the garden wall.",
        "Our meeting with the design group moved to next Tuesday.",
        "The museum opens a new exhibition of old maps in the spring.",
        "He forgot his umbrella and walked home in the rain.",
        "The library will be closed for repairs until the end of the month.",
        "Remember to water the plants while we are away.",
        "The children built a small boat out of paper and string.",
    };
    tamsel::testing::TemporaryDirectory scratch;
    // Edits and words are summed over the sentences, so the overall rate weighs each word alike.
    // With 1 error in 9 words and none in 11 it is 1 / 20 = 0.05, where the mean of the two rates
    // would be 0.056.
    double edits = 0;
    std::size_t total = 0;
    for (const std::string& sentence : sentences) {
        const std::vector<std::uint8_t> wav = speaker.synthesize(sentence, std::nullopt, 1.0f);
        const fs::path spoken = scratch.path() / "spoken.wav";
        const fs::path raw = scratch.path() / "spoken.f32";
        tamsel::testing::writeFile(spoken, std::string(wav.begin(), wav.end()));
        // Resamples the speech to headerless 32-bit floats at 16 kHz, with 0.3 s of silence before
        // it and 0.5 s after. A failure has to end the test: the file names are reused for each
        // sentence, so going on could score the audio of the one before.
        ASSERT_TRUE(
            tamsel::testing::runToSuccess({"sox", spoken.string(), "-r", "16000", "-e", "floating-point",
                                           "-b", "32", "-t", "raw", raw.string(), "pad", "0.3", "0.5"}));
        const std::string bytes = tamsel::testing::readFile(raw);
        // Four bytes a sample; the division drops an incomplete value at the end, and the copy
        // below takes only whole ones. Copying the bytes also avoids reading floats through a char
        // pointer.
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        // Made anew for each sentence, so that nothing decoded from one carries over into the
        // next.
        TdtDecoderState state = TdtDecoderState::make(2);
        const ASRResult result = AsrTranscription::transcribe(recognizer, samples, state);
        // The reference and the recognized text go through the same scoredWords(), so both are
        // split into words by one rule before they are compared.
        const std::vector<std::string> reference = tamsel::testing::scoredWords(sentence);
        const double sentenceRate =
            tamsel::testing::wordErrorRate(reference, tamsel::testing::scoredWords(result.text));
        std::printf("word error rate %.3f: \"%s\"\n", sentenceRate, result.text.c_str());
        // Turns the rate back into a number of edits: 0.2 over 10 words adds 2.
        edits += sentenceRate * static_cast<double>(reference.size());
        total += reference.size();
    }
    const double rate = edits / static_cast<double>(total);
    std::printf("overall word error rate %.3f\n", rate);
    // Only the total is judged, so one poorly recognized sentence can be made up for by the
    // others. The ten sentences have 108 written words; if each scores as one word, 10 edits pass
    // (0.093) and 11 fail (0.102).
    EXPECT_LE(rate, 0.10);
}

} // namespace
} // namespace sonqua
