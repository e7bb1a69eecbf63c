#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "tests/Core/Speech/EngineTestSupport.h"
#include "tests/Support/ModelPinsFile.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using Readiness = SpeechReadiness;
using sonqua::ParakeetTdtExport;

constexpr std::size_t tokenCount = 8193;
const std::string exportRepo(ParakeetTdtExport::repositoryV3);

// The test encoder's frame j reads samples 1280 j to 1280 j + 11 as its decision rows: tokens 0 to 5, the
// blank, then the five duration classes, written into every mel frame of the encoder frame.
void decide(std::vector<float>& samples, std::size_t frame, std::size_t row, std::size_t durationClass) {
    for (std::size_t mel = 0; mel < 1280; mel += 160) {
        const std::size_t first = frame * 1280 + mel;
        samples[first + row] = 10;
        samples[first + 7 + durationClass] = 10;
    }
}

std::string readinessText(const std::vector<Readiness>& values) {
    std::string text;
    for (const Readiness& value : values) {
        nlohmann::ordered_json json = value;
        text += json.dump() + " ";
    }
    return text;
}

// The app's engine where the Linux model set stands in for the catalogue: the hub serves the v3 export's
// repository, its graphs the small ones with the exports' ports.
class SpeechEngineOnnxExportTest : public testing::EngineHubTest {
protected:
    SpeechEngineOnnxExportTest() {
        home_.environment().unset(sonqua::LinuxModelSet::selectionVariable);
        home_.environment().unset(sonqua::LinuxModelSet::weightsVariable);
    }

    static void SetUpTestSuite() {
        graphs_ = new testing::TemporaryDirectory();
        made_ = testing::makeTdtExportGraphs(graphs_->path(), tokenCount);
    }
    static void TearDownTestSuite() {
        delete graphs_;
        graphs_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(made_) << "python3-onnx could not make the test graphs"; }

    void publishExport(const std::string& vocabulary) {
        for (const auto& [published, made] :
             {std::pair{"nemo128.onnx", "nemo128.onnx"}, std::pair{"encoder-model.int8.onnx", "encoder.onnx"},
              std::pair{"decoder_joint-model.int8.onnx", "decoder_joint.onnx"}}) {
            hub_.addFile(exportRepo, published, testing::readFile(graphs_->path() / made));
            pins_.pinFile(exportRepo, published, graphs_->path() / made);
        }
        publishVocabulary(vocabulary);
    }
    // The test graphs are other bytes than the export's: pinned as a mirror's are.
    void publishVocabulary(const std::string& vocabulary) {
        hub_.addFile(exportRepo, "vocab.txt", vocabulary);
        pins_.pin(exportRepo, "vocab.txt", vocabulary);
    }
    // Ready, or the first failure's message.
    std::optional<std::string> prepare(SpeechEngine& engine) {
        try {
            engine.ensureReady();
            return std::nullopt;
        } catch (const std::exception&) {
        }
        auto stream = engine.readiness();
        const std::optional<Readiness> now = stream.next();
        const auto* failed = now ? now->get<Readiness::Failed>() : nullptr;
        return failed ? failed->message : "not failed";
    }
    static std::string vocabulary() {
        return testing::tdtVocabularyText(tokenCount, {"<unk>", "\u2581hello", "\u2581wor", "ld"});
    }
    // What a ready engine says of the full-precision setting.
    static std::optional<std::string> fullPrecisionUnavailable(SpeechEngine& engine) {
        auto stream = engine.readiness();
        const std::optional<Readiness> now = stream.next();
        const auto* ready = now ? now->get<Readiness::Ready>() : nullptr;
        return ready ? ready->fullPrecisionUnavailable : "not ready";
    }
    fs::path folder() const { return modelsRoot() / "parakeet-tdt-0.6b-v3"; }
    std::size_t requestsFor(std::string_view repo) const {
        return static_cast<std::size_t>(std::ranges::count_if(hub_.requests(), [&](const auto& request) {
            return request.path.find(std::string(repo)) != std::string::npos;
        }));
    }

    static inline testing::TemporaryDirectory* graphs_ = nullptr;
    static inline bool made_ = false;
    testing::ModelPinsFile pins_;
};

TEST_F(SpeechEngineOnnxExportTest, TheAppsRecognizerIsTheV3ExportUnlessTheCatalogueIsSelected) {
    EXPECT_EQ(ModelStore::speechModelVersion(), sonqua::AsrModelVersion::v3);
    EXPECT_EQ(ModelStore::speechRepo(), sonqua::Repo::parakeetV3);
    EXPECT_TRUE(ModelStore::hasVocabularyModels());
    EXPECT_EQ(ModelStore::vocabularyVariant(), sonqua::CtcModelVariant::ctc06b);
    home_.environment().set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
    EXPECT_EQ(ModelStore::speechModelVersion(), sonqua::AsrModelVersion::ultra);
    EXPECT_EQ(ModelStore::speechRepo(), sonqua::Repo::parakeetUltra);
    EXPECT_TRUE(ModelStore::hasVocabularyModels());
    EXPECT_EQ(ModelStore::vocabularyVariant(), sonqua::CtcModelVariant::ctc110m);
}

// Missing, downloading with progress, warming, ready; then it recognizes the graphs' tokens, and a
// vocabulary list whose CTC export the hub does not serve leaves boosting off, saying why.
TEST_F(SpeechEngineOnnxExportTest, TheEngineBecomesReadyOnTheExportAndRecognizesWithBoostingOff) {
    publishExport(vocabulary());
    SpeechEngine engine;
    auto stream = engine.readiness();
    engine.ensureReady();

    std::vector<Readiness> values;
    while (std::optional<Readiness> value = stream.next()) {
        values.push_back(*value);
        if (value->get<Readiness::Ready>() || value->get<Readiness::Failed>()) {
            break;
        }
    }
    ASSERT_GE(values.size(), 4u) << readinessText(values);
    EXPECT_EQ(values.front(), Readiness(Readiness::Missing{}));
    EXPECT_EQ(values[1], Readiness(Readiness::Downloading{0.0}));
    EXPECT_EQ(values[values.size() - 2], Readiness(Readiness::Warming{}));
    EXPECT_EQ(values.back(), Readiness(Readiness::Ready{})) << readinessText(values);
    double fraction = 0;
    for (std::size_t i = 1; i + 2 < values.size(); ++i) {
        const auto* downloading = values[i].get<Readiness::Downloading>();
        ASSERT_TRUE(downloading) << readinessText(values);
        EXPECT_GE(downloading->fraction, fraction);
        fraction = downloading->fraction;
    }
    EXPECT_GT(fraction, 0.0) << "no progress was published: " << readinessText(values);
    EXPECT_TRUE(fs::exists(folder() / "parakeet_vocab.json"));

    engine.updateVocabulary(
        {VocabularyEntry{.id = platform::UUID::random(), .term = "Tamsel", .spoken = {}}});
    ASSERT_TRUE(
        testing::eventually([&] { return engine.vocabularyReadiness() == VocabularyReadiness::failed; }));

    // "▁hello" at frame 3, "▁wor" "ld" at 6 and 7.
    std::vector<float> samples(32000, 0.0f);
    decide(samples, 3, 1, 1);
    decide(samples, 6, 2, 1);
    decide(samples, 7, 3, 2);
    const Transcription transcription = engine.transcribe(samples, SpeechPriority::interactive);
    EXPECT_EQ(transcription.text, "hello world");
    ASSERT_EQ(transcription.words.size(), 2u);
    EXPECT_EQ(transcription.words[0].text, "hello");
    EXPECT_EQ(transcription.words[1].text, "world");
    EXPECT_LT(transcription.words[0].startMs, transcription.words[1].startMs);

    const std::vector<std::string> log = speechLog();
    EXPECT_EQ(log,
              (std::vector<std::string>{"vocabulary boosting model failed: Failed to download nemo80.onnx: "
                                        "The server answered with HTTP status 404."}));
    EXPECT_EQ(requestsFor(testing::vocabularyRepo), 0u);
    EXPECT_EQ(requestsFor(testing::speechRepo), 0u);
}

// A malformed vocab.txt fails the preparation naming it, and no vocabulary file or bundle description is
// left half-made; served whole, the next preparation reaches ready.
TEST_F(SpeechEngineOnnxExportTest, AMalformedVocabularyFailsNamingItAndTheNextPreparationRecovers) {
    std::string repeated = vocabulary();
    repeated.replace(repeated.find("ld 3\n"), 5, "ld 2\n");
    publishExport(repeated);
    SpeechEngine engine;
    auto stream = engine.readiness();
    std::string message;
    try {
        engine.ensureReady();
        ADD_FAILURE() << "a malformed vocabulary was taken";
    } catch (const std::exception& error) {
        message = error.what();
    }
    EXPECT_NE(message.find("vocab.txt"), std::string::npos) << message;
    EXPECT_NE(message.find("token id 2 is given twice"), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder() / "parakeet_vocab.json"));
    EXPECT_FALSE(fs::exists(folder() / "vocab.txt"));
    for (const char* bundle : {"Preprocessor", "Encoder", "Decoder", "JointDecisionv3"}) {
        EXPECT_FALSE(fs::exists(folder() / (std::string(bundle) + ".mlmodelc") / "coremldata.bin")) << bundle;
    }
    std::optional<Readiness> last;
    while (std::optional<Readiness> value = stream.next()) {
        last = value;
        if (value->get<Readiness::Failed>()) {
            break;
        }
    }
    // Said as a sentence.
    ASSERT_FALSE(message.ends_with('.')) << message;
    EXPECT_EQ(last, Readiness(Readiness::Failed{message + "."}));

    publishVocabulary(vocabulary());
    engine.ensureReady();
    EXPECT_TRUE(fs::exists(folder() / "parakeet_vocab.json"));
}

// A vocabulary damaged in the cache is repaired as a damaged graph is: only it is fetched again, and the
// graphs stay as they were.
TEST_F(SpeechEngineOnnxExportTest, ADamagedCachedVocabularyIsFetchedAgainAloneAndTheEngineBecomesReady) {
    publishExport(vocabulary());
    {
        SpeechEngine engine;
        ASSERT_EQ(prepare(engine), std::nullopt);
    }
    testing::writeFile(folder() / "parakeet_vocab.json", "{\"0\": ");
    const auto encoder = folder() / "Encoder.mlmodelc" / "encoder-model.int8.onnx";
    const auto written = fs::last_write_time(encoder);
    const std::size_t before = hub_.requests().size();

    SpeechEngine engine;
    EXPECT_EQ(prepare(engine), std::nullopt);
    const std::vector<testing::LoopbackRequest> requests = hub_.requests();
    ASSERT_EQ(requests.size() - before, 1u);
    EXPECT_EQ(requests.back().path, testing::LoopbackHubServer::resolvePath(exportRepo, "vocab.txt"));
    EXPECT_EQ(fs::last_write_time(encoder), written);
    EXPECT_FALSE(fs::exists(folder() / ".sonqua-repair"));
}

// What the hub does wrong, and what the readiness says of it: the real cause, in the app's words, and
// nothing of a refused file kept.
TEST_F(SpeechEngineOnnxExportTest, AFailedPreparationSaysTheRealCause) {
    publishExport(vocabulary());
    const std::string encoderPath =
        testing::LoopbackHubServer::resolvePath(exportRepo, "encoder-model.int8.onnx");
    const std::int64_t encoderBytes =
        static_cast<std::int64_t>(fs::file_size(graphs_->path() / "encoder.onnx"));
    struct Case {
        const char* name;
        testing::LoopbackHubServer::Tweak tweak;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases{
        {"refused",
         [](const testing::LoopbackRequest&, testing::LoopbackHubServer::Response& response) {
             response.setBody("Access denied", "text/plain");
             response.setStatus(403);
         },
         {"The model hub refused the download of " + exportRepo + " (HTTP 403). A later try may work"}},
        // No passing fault: the text says when the app asks the hub again by itself.
        {"not served",
         [](const testing::LoopbackRequest&, testing::LoopbackHubServer::Response& response) {
             response.setStatus(404);
         },
         {"The model hub does not serve " + exportRepo + " (HTTP 404)", "The app asks the hub again at ",
          ", or sooner when you dictate or press Try again."}},
        {"garbage of the right size",
         [encoderBytes](const testing::LoopbackRequest&, testing::LoopbackHubServer::Response& response) {
             response.setBody(std::string(static_cast<std::size_t>(encoderBytes), 'x'),
                              "application/octet-stream");
         },
         {"encoder-model.int8.onnx arrived damaged", "SHA-256", "it is fetched again at the next try"}},
    };
    int attempts = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(folder());
        hub_.always(encoderPath, test.tweak);
        SpeechEngine engine;
        const std::optional<std::string> said = prepare(engine);
        ASSERT_TRUE(said.has_value());
        for (const std::string& part : test.said) {
            EXPECT_NE(said->find(part), std::string::npos) << *said;
        }
        EXPECT_FALSE(fs::exists(folder() / "Encoder.mlmodelc" / "encoder-model.int8.onnx"));
        // A retry answers, and says it tried again.
        const std::optional<std::string> again = prepare(engine);
        ASSERT_TRUE(again.has_value());
        EXPECT_NE(again->find("Tried 2 times."), std::string::npos) << *again;
        ++attempts;
    }
    EXPECT_EQ(attempts, 3);
    // Served whole again, the next try recovers.
    hub_.always(encoderPath, [](const testing::LoopbackRequest&, testing::LoopbackHubServer::Response&) {});
    SpeechEngine engine;
    EXPECT_EQ(prepare(engine), std::nullopt);
}

// A pins file that is not one fails only what it would check: a complete cache runs, and a download says
// what is wrong with the file in a sentence, then how often it was tried.
TEST_F(SpeechEngineOnnxExportTest, AMalformedPinsFileStopsOnlyADownloadAndSaysSoInASentence) {
    publishExport(vocabulary());
    {
        SpeechEngine engine;
        ASSERT_EQ(prepare(engine), std::nullopt);
    }
    testing::writeFile(pins_.path(), "{\"not\": \"a list\"}");
    const std::size_t asked = requestsFor(exportRepo);
    {
        SpeechEngine engine;
        EXPECT_EQ(prepare(engine), std::nullopt);
        EXPECT_EQ(requestsFor(exportRepo), asked);
    }
    fs::remove_all(folder());
    SpeechEngine engine;
    const std::string cause = "The model pins file " + pins_.path().string() + " is not a JSON list of pins.";
    EXPECT_EQ(prepare(engine), cause);
    EXPECT_EQ(prepare(engine), cause + " Tried 2 times.");
}

// A fresh process whose model runtime cannot be opened, with nothing cached: the first thing it says is the
// runtime's own text, without the bundle that found it missing, and nothing is fetched for files that could
// not run.
int prepareWithoutTheRuntime(SpeechEngine& engine, const testing::LoopbackHubServer& hub) {
    try {
        engine.ensureReady();
        std::fputs("ready without a runtime\n", stderr);
        return 1;
    } catch (...) {
    }
    auto stream = engine.readiness();
    const std::optional<Readiness> now = stream.next();
    const auto* failed = now ? now->get<Readiness::Failed>() : nullptr;
    if (failed == nullptr) {
        std::fputs("not failed\n", stderr);
        return 2;
    }
    const bool runtimeText = failed->message.starts_with("ONNX Runtime could not be loaded from "
                                                         "TAMSEL_ONNXRUNTIME=") &&
                             failed->message.find("mlmodelc") == std::string::npos &&
                             failed->message.ends_with(".");
    if (!runtimeText || failed->downloadFailed || !hub.requests().empty()) {
        std::fprintf(stderr, "said \"%s\" (a download failure: %d) after %zu requests\n",
                     failed->message.c_str(), static_cast<int>(failed->downloadFailed),
                     hub.requests().size());
        return 3;
    }
    return 0;
}

TEST_F(SpeechEngineOnnxExportTest, AMissingRuntimeIsSaidBeforeAnythingIsFetched) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            home_.environment().set("TAMSEL_ONNXRUNTIME", (home_.dataHome() / "no-runtime.so").string());
            SpeechEngine engine;
            std::_Exit(prepareWithoutTheRuntime(engine, hub_));
        },
        ::testing::ExitedWithCode(0), "");
}

// The full-precision setting over a folder holding the int8 set: where its graphs are served it fetches
// them and runs them; where they are not, the int8 set keeps running and the log says why.
TEST_F(SpeechEngineOnnxExportTest, TheFullPrecisionSettingFetchesItsGraphsOrKeepsTheInt8Set) {
    publishExport(vocabulary());
    {
        SpeechEngine engine;
        ASSERT_EQ(prepare(engine), std::nullopt);
    }
    const fs::path encoder = folder() / "Encoder.mlmodelc";
    const auto description = [&] { return testing::readFile(encoder / "tamsel-model.json"); };
    home_.environment().set(sonqua::LinuxModelSet::weightsVariable, "fp32");
    {
        SpeechEngine engine;
        EXPECT_EQ(prepare(engine), std::nullopt);
        const std::vector<std::string> log = speechLog();
        EXPECT_EQ(std::ranges::count_if(log,
                                        [](const std::string& line) {
                                            return line.starts_with(
                                                "The full-precision speech model could not "
                                                "be fetched, so the int8 one runs: ");
                                        }),
                  1)
            << ::testing::PrintToString(log);
        EXPECT_NE(description().find("encoder-model.int8.onnx"), std::string::npos);
        // The ready engine says why, for the screen, and keeps saying it when asked to be ready again.
        engine.ensureReady();
        const std::optional<std::string> unavailable = fullPrecisionUnavailable(engine);
        ASSERT_TRUE(unavailable.has_value());
        EXPECT_NE(unavailable->find("encoder-model.onnx"), std::string::npos) << *unavailable;
    }

    // Served (the test graphs hold their weights, so the data file is only a stand-in), they are fetched
    // and run.
    for (const auto& [published, made] : {std::pair{"encoder-model.onnx", "encoder.onnx"},
                                          std::pair{"decoder_joint-model.onnx", "decoder_joint.onnx"}}) {
        hub_.addFile(exportRepo, published, testing::readFile(graphs_->path() / made));
        pins_.pinFile(exportRepo, published, graphs_->path() / made);
    }
    hub_.addFile(exportRepo, "encoder-model.onnx.data", "weights");
    pins_.pin(exportRepo, "encoder-model.onnx.data", "weights");
    const std::string encoderPath = testing::LoopbackHubServer::resolvePath(exportRepo, "encoder-model.onnx");
    const std::size_t refused = hub_.requestsFor(encoderPath).size();
    SpeechEngine engine;
    EXPECT_EQ(prepare(engine), std::nullopt);
    EXPECT_TRUE(fs::exists(encoder / "encoder-model.onnx.data"));
    EXPECT_NE(description().find("\"encoder-model.onnx\""), std::string::npos) << description();
    EXPECT_EQ(fullPrecisionUnavailable(engine), std::nullopt);
    EXPECT_EQ(hub_.requestsFor(encoderPath).size() - refused, 1u);
}

// A working int8 cache whose front end no longer matches its pin, under the full-precision setting with a
// hub that gives nothing: no cached file goes before a whole replacement has arrived, so the int8 set
// runs at that start and the next.
TEST_F(SpeechEngineOnnxExportTest, AFullPrecisionStartWithoutTheHubKeepsTheCacheThatWorked) {
    publishExport(vocabulary());
    {
        SpeechEngine engine;
        ASSERT_EQ(prepare(engine), std::nullopt);
    }
    const fs::path frontEnd = folder() / "Preprocessor.mlmodelc" / "nemo128.onnx";
    const std::string cached = testing::readFile(frontEnd);
    pins_.pin(exportRepo, "nemo128.onnx", "a front end of another size");
    for (const char* file :
         {"nemo128.onnx", "encoder-model.onnx", "encoder-model.onnx.data", "decoder_joint-model.onnx",
          "encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "vocab.txt"}) {
        hub_.always(testing::LoopbackHubServer::resolvePath(exportRepo, file),
                    [](const testing::LoopbackRequest&, testing::LoopbackHubServer::Response& response) {
                        response.setStatus(404);
                    });
    }
    home_.environment().set(sonqua::LinuxModelSet::weightsVariable, "fp32");
    {
        SpeechEngine engine;
        EXPECT_EQ(prepare(engine), std::nullopt);
    }
    EXPECT_TRUE(testing::readFile(frontEnd) == cached) << "the cached front end was removed or changed";
    home_.environment().unset(sonqua::LinuxModelSet::weightsVariable);
    SpeechEngine engine;
    EXPECT_EQ(prepare(engine), std::nullopt);
}

} // namespace
} // namespace tamsel
