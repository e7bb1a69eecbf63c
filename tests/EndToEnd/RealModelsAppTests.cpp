// The shipped app with the real models, as a person meets it on a machine that reaches the model hub: a
// hub on 127.0.0.1 stands in for it and serves the Linux model set's export repositories at the revisions
// the set fetches (the recognizer's graphs from the real-weights fixture, the detector's from its npm
// copy; the diarizers' are refused here, so it serves none). On a private X server, session bus and
// accessibility bus, with an empty home and espeak-ng speech as the microphone and the call audio, the
// app downloads the models with its progress on screen, types a held dictation into a GTK 3 entry and
// transcribes a recorded call; an amount said into a PulseAudio microphone again and again is written as
// onnx-asr writes it; a hub that misbehaves, and a full disk, are each named
// on screen, with what they leave in the model folder; on headless sway and KWin it types a dictation into a
// GTK 3 entry as each desktop starts it. Screenshots "RealModels-*.png" are left in "screenshots" beside the
// test program (or $TAMSEL_SCREENSHOTS).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include <linux/input-event-codes.h>
#include <signal.h>
#include <sys/wait.h>

#include "Audio/Files/WavWriter.h"
#include "Core/Model/Meeting.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Sha256.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/Nemotron3DiarizationExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "TamselVoice/State/Onboarding/OnboardingContentModel.h"
#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"
#include "tests/EndToEnd/AccessibleApp.h"
#include "tests/EndToEnd/ShownElements.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/KwinFakeInput.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ModelPinsFile.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/SmallFilesystem.h"
#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/WordErrorRate.h"
#include "tests/Support/X11Screen.h"

#include <X11/keysym.h>

namespace tamsel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string spokenSentence = "Please remember to buy fresh bread and milk on the way home";
// Silence before the sentence in the microphone's file, and after it: the tail outlasts any hold.
constexpr double leadSeconds = 0.5;
constexpr double tailSeconds = 20;
// The encoder's transfer pauses after this many bytes until the test has seen the progress.
constexpr std::int64_t pauseAfterBytes = 200 * 1024 * 1024;
// Fetching, loading and warming 650 MB of graphs on a busy 2-core machine.
constexpr auto preparationPatience = 300s;

// The real export's files, at the paths of its hub repository: the real-weights fixture lays them out
// as the set's download leaves them, each at its place in the model folder.
void serveRecognizer(LoopbackHubServer& hub, const fs::path& models) {
    const sonqua::ParakeetTdtExport::Export& recognizer = sonqua::ParakeetTdtExport::v3();
    for (const auto& file : recognizer.files) {
        hub.addFileOnDisk(recognizer.repository, std::string(file.remotePath), models / file.localPath,
                          recognizer.revision);
    }
}

// The keyword model's files at the paths of their hub repositories, the tokenizer in the network's own.
void serveKeywordModel(LoopbackHubServer& hub, const fs::path& models) {
    const sonqua::LinuxModelEntry keywords = sonqua::ParakeetCtcExport::entry();
    for (const sonqua::LinuxModelFile& file : keywords.files) {
        const bool elsewhere = !file.repository.empty();
        hub.addFileOnDisk(elsewhere ? file.repository : keywords.repository, std::string(file.remotePath),
                          models / file.localPath, elsewhere ? file.revision : keywords.revision);
    }
}

void serveDetector(LoopbackHubServer& hub, const fs::path& graph) {
    const sonqua::LinuxModelEntry* detector = sonqua::LinuxModelSet::find(sonqua::Repo::vad);
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->files.size(), 1u);
    hub.addFileOnDisk(detector->repository, std::string(detector->files.front().remotePath), graph,
                      detector->revision);
}

// One sentence of a recording: where it should start, what is said and in which espeak-ng voice.
struct SpokenLine {
    double startSeconds;
    std::string text;
    std::string voice = "en-us";
};

// The lines as one 16 kHz recording of `totalSeconds`, silence between them; each starts where it asks or
// a second after the one before ends. The seconds from the file's start to the last line's end, 0 when
// espeak-ng made nothing.
double writeSpokenRecording(const fs::path& file, const fs::path& scratch,
                            const std::vector<SpokenLine>& lines, double totalSeconds) {
    std::vector<float> samples;
    for (const SpokenLine& line : lines) {
        const std::vector<float> speech = spokenSamplesTrimmed(scratch, line.text, line.voice);
        if (speech.empty()) {
            return 0;
        }
        const auto start = std::max(static_cast<std::size_t>(line.startSeconds * 16000),
                                    samples.empty() ? std::size_t{0} : samples.size() + 16000);
        samples.resize(start, 0.0f);
        samples.insert(samples.end(), speech.begin(), speech.end());
    }
    const double end = static_cast<double>(samples.size()) / 16000;
    samples.resize(std::max(samples.size(), static_cast<std::size_t>(totalSeconds * 16000)), 0.0f);
    WavWriter writer(file);
    writer.append(samples);
    writer.finish();
    return end;
}

// The words of the channel's segments, in order.
std::vector<std::string> channelWords(const std::vector<Segment>& segments, Segment::Channel channel) {
    std::vector<std::string> words;
    for (const Segment& segment : segments) {
        if (segment.channel == channel) {
            const std::vector<std::string> said = scoredWords(segment.text);
            words.insert(words.end(), said.begin(), said.end());
        }
    }
    return words;
}

// The percentage of a "N% downloaded" text.
std::optional<int> downloadedPercent(const std::string& text) {
    const std::string suffix = "% downloaded";
    if (!text.ends_with(suffix) || text.size() == suffix.size()) {
        return std::nullopt;
    }
    try {
        return std::stoi(text.substr(0, text.size() - suffix.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Why the real models cannot be served here, or empty once the detector's graph and the recognizer's
// converted export are at hand, the recognizer's files pinned as a mirror's are (its graphs are other
// bytes than the public export's).
std::string missingRealModels(std::optional<fs::path>& detectorGraph, std::optional<fs::path>& models,
                              ModelPinsFile& pins) {
    if (!speechToolsInstalled()) {
        return "espeak-ng and sox are not installed";
    }
    if (std::string missing = missingPythonToolkits({PythonToolkit::gtk3}); !missing.empty()) {
        return missing;
    }
    detectorGraph = fetchedOnnxFixture("silero_vad.onnx");
    if (!detectorGraph) {
        return "the Silero VAD graph was not fetched: run scripts/install-deps";
    }
    models = realParakeetV3();
    if (!models) {
        return std::string(realParakeetV3Repository) + " is not reachable from this machine";
    }
    const sonqua::ParakeetTdtExport::Export& recognizer = sonqua::ParakeetTdtExport::v3();
    for (const auto& file : recognizer.files) {
        pins.pinFile(recognizer.repository, file.remotePath, *models / file.localPath);
    }
    return {};
}

// The app inherits these: it fetches the Linux set, from the loopback hub alone, as a user's does.
void fetchFromTheLoopbackHubAlone(ScopedEnvironment& environment) {
    for (const char* name :
         {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
          sonqua::LinuxModelSet::selectionVariable, sonqua::LinuxModelSet::weightsVariable}) {
        environment.unset(name);
    }
}

class RealModelsApp : public AccessibleApp {
protected:
    void SetUp() override {
        if (const std::string missing = missingRealModels(detectorGraph_, models_, pins_); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        AccessibleApp::SetUp();
        fetchFromTheLoopbackHubAlone(environment_);
    }

    // The shipped app, fetching its models from `hubURL`.
    void launch(const std::string& hubURL, const std::vector<std::string>& extraEnvironment = {}) {
        std::vector<std::string> environment{"REGISTRY_URL=" + hubURL,
                                             "TAMSEL_MIC_FIXTURE=" + microphoneFixture().string()};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        launchApp(TAMSEL_VOICE, environment);
    }

    // The onboarding's "N% downloaded" while it shows one.
    std::optional<int> shownPercent() const {
        for (const ShownElement& element : shownElements(app_)) {
            if (const auto percent = downloadedPercent(element.text)) {
                return percent;
            }
        }
        return std::nullopt;
    }

    // Both models downloaded from the hub and loaded.
    bool speechReady() const { return logHas("speech engine ready") && logHas("vad model ready"); }

    // A new GTK 3 window, its second entry focused.
    void openGtkEntry() {
        window_ = std::make_unique<PipedProcess>(
            std::vector<std::string>{builtProgram(GTK_TEXT_WINDOW).string()}, desktopEnvironment());
        ASSERT_EQ(window_->line(30s), "ready");
        window_->writeLine("focus-second");
        ASSERT_EQ(window_->line(), "focused");
    }

    // A GTK 3 window's second entry focused, then right Ctrl held as a person holds it: from when the
    // indicator shows the app listening until the microphone's sentence, ending at `speechEnd` seconds, has
    // been said, and a little after.
    void holdToDictateIntoAGtkEntry(double speechEnd) {
        openGtkEntry();
        ASSERT_FALSE(HasFatalFailure());
        pressKey(XK_Control_R);
        const bool listening =
            waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s);
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(speechEnd * 1000) + 800));
        releaseKey(XK_Control_R);
        ASSERT_TRUE(listening) << "the indicator never showed" << readFile(logFile());
    }

    // Where the app keeps the recognizer's files.
    fs::path recognizerFolder() const {
        return home() / "data" / "Sonqua" / "Models" / sonqua::ParakeetTdtExport::v3().repo.folderName();
    }

    // The text of the first element the app shows that `matches`, within `patience`.
    std::optional<std::string> shownText(const std::function<bool(const std::string&)>& matches,
                                         std::chrono::milliseconds patience) const {
        std::optional<std::string> found;
        waitUntil(
            [&] {
                for (const ShownElement& element : shownElements(app_)) {
                    if (matches(element.text)) {
                        found = element.text;
                        return true;
                    }
                }
                return false;
            },
            patience);
        return found;
    }

    // Whether the recognizer's file at `localPath` is in the model folder whole, as the hub serves it.
    bool cachedWhole(std::string_view localPath) const {
        std::error_code error;
        const auto size = fs::file_size(recognizerFolder() / localPath, error);
        return !error && size == fs::file_size(*models_ / localPath);
    }

    std::optional<fs::path> detectorGraph_;
    std::optional<fs::path> models_;
    ModelPinsFile pins_;
};

TEST_F(RealModelsApp,
       AFirstStartDownloadsTheModelsWithItsProgressShownThenTypesASpokenSentenceIntoAGtkEntry) {
    TemporaryDirectory scratch;
    const double speechEnd = writeSpokenRecording(microphoneFixture(), scratch.path(),
                                                  {{leadSeconds, spokenSentence}}, leadSeconds + tailSeconds);
    ASSERT_GT(speechEnd, leadSeconds) << "espeak-ng made no speech";
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    // Two transfers hold part way, so that the progress made stays on screen: the encoder's, the second of
    // four files, and the vocabulary's, the last.
    const sonqua::ParakeetTdtExport::Export& recognizer = sonqua::ParakeetTdtExport::v3();
    for (const auto& [file, bytes] : {std::pair{"encoder-model.int8.onnx", pauseAfterBytes},
                                      std::pair{"vocab.txt", std::int64_t{1000}}}) {
        hub.enqueue(LoopbackHubServer::resolvePath(recognizer.repository, file, recognizer.revision),
                    [bytes](const LoopbackRequest&, LoopbackHubServer::Response& response) {
                        response.stallAfter = bytes;
                    });
    }

    launch(hub.baseURL());
    const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
    ASSERT_TRUE(onboarding.has_value()) << appErrors();
    ASSERT_TRUE(hub.waitForStalls(1, 120s)) << readFile(logFile()) << appErrors();
    // The indicator tells of the download over the welcome page; the practice page gives its share.
    EXPECT_TRUE(waitUntil([&] { return shownElement(app_, "Downloading speech model").has_value(); }))
        << readFile(logFile());
    screenshot("RealModels-1-downloading");
    focus(onboarding->id);
    ASSERT_TRUE(clickOn("Continue"));
    std::optional<int> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = shownPercent()).value_or(0) > 0; })) << readFile(logFile());
    EXPECT_LT(shown.value_or(100), 50);
    screenshot("RealModels-2-practice-page-downloading");
    hub.releaseStalls();

    // With all but the last file fetched, at least three quarters of the download are done.
    ASSERT_TRUE(hub.waitForStalls(1, 120s)) << readFile(logFile()) << appErrors();
    EXPECT_TRUE(waitUntil([&] { return shownPercent().value_or(0) >= 75; })) << shownPercent().value_or(-1);
    screenshot("RealModels-3-last-file");
    hub.releaseStalls();

    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience))
        << readFile(logFile()) << appErrors();
    screenshot("RealModels-4-ready");

    ASSERT_NO_FATAL_FAILURE(holdToDictateIntoAGtkEntry(speechEnd));

    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 120s))
        << readFile(logFile()) << appErrors();
    ASSERT_EQ(dictations.size(), 1u);
    const double errors = wordErrorRate(scoredWords(spokenSentence), scoredWords(dictations[0].rawText));
    std::printf("heard \"%s\" (WER %.3f)\n", dictations[0].rawText.c_str(), errors);
    EXPECT_LE(errors, 0.15) << dictations[0].rawText;
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForWindowText("entry: ", typed), typed);
    std::this_thread::sleep_for(500ms);
    screenshot("RealModels-5-dictated-into-gtk-entry");
}

// A Retry prepares speech on a worker of its own, which no window waits for (as does a retry when the
// network's path changes): a quit while it loads the recognizer ends or waits for that load, and the app
// exits cleanly rather than leave it to run on into the exit. Where in the load the quit falls matters, so it
// falls at one moment after another, half a second apart, until the load is done before it.
TEST_F(RealModelsApp, QuittingWhileARetriedLoadIsUnderWayExitsCleanly) {
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    const sonqua::ParakeetTdtExport::Export& recognizer = sonqua::ParakeetTdtExport::v3();
    const std::string vocabulary =
        LoopbackHubServer::resolvePath(recognizer.repository, "vocab.txt", recognizer.revision);
    bool loadedBeforeTheQuit = false;
    // A loaded machine loads more slowly: the moments tried then all fall within the load, and fewer of
    // them fit in the time the test has.
    const auto start = std::chrono::steady_clock::now();
    int quits = 0;
    for (auto quitAfter = 0ms;
         !loadedBeforeTheQuit && quitAfter <= 8s && std::chrono::steady_clock::now() - start < 150s;
         quitAfter += 500ms) {
        ++quits;
        SCOPED_TRACE(quitAfter.count());
        // Each start's fetch of the last file is refused; the retried one holds it a moment, so that the
        // load starts only once the test is looking.
        hub.enqueue(vocabulary, [](const LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.setStatus(404);
        });
        hub.enqueue(vocabulary, [](const LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.stallAfter = 1000;
        });
        // The vocabulary, as fetched and as made from that, goes, so that the next start fetches it again.
        fs::remove(logFile());
        std::vector<fs::path> vocabularies;
        for (const auto& entry : fs::recursive_directory_iterator(home())) {
            const fs::path name = entry.path().filename();
            if (name == sonqua::ParakeetTdtExport::vocabularyText || name == recognizer.vocabularyFile) {
                vocabularies.push_back(entry.path());
            }
        }
        for (const fs::path& file : vocabularies) {
            fs::remove(file);
        }
        launch(hub.baseURL());
        const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
        ASSERT_TRUE(onboarding.has_value()) << appErrors();
        ASSERT_TRUE(waitUntil([&] { return logHas("speech engine failed"); }, preparationPatience))
            << readFile(logFile());
        focus(onboarding->id);
        ASSERT_TRUE(clickOn("Continue"));
        // A change of the network's path may have retried already, on a thread of its own as well.
        ASSERT_TRUE(waitUntil([&] { return hub.waitForStalls(1, 0ms) || shownElement(app_, "Retry"); }, 120s))
            << readFile(logFile());
        if (!hub.waitForStalls(1, 0ms)) {
            ASSERT_TRUE(clickOn("Retry")) << readFile(logFile());
        }
        ASSERT_TRUE(hub.waitForStalls(1, 120s)) << readFile(logFile()) << appErrors();
        hub.releaseStalls();
        ASSERT_TRUE(appShows("Preparing speech recognition on your computer.", 120s)) << readFile(logFile());
        std::this_thread::sleep_for(quitAfter);
        loadedBeforeTheQuit = appShows("Your words will appear here, just as they do in any app.", 0ms);

        ASSERT_EQ(::kill(app_, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(waitUntil([&] { return ::waitpid(app_, &status, WNOHANG) == app_; }, 120s))
            << readFile(logFile());
        app_ = -1;
        ASSERT_TRUE(WIFEXITED(status))
            << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << appErrors();
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    RecordProperty("quits", quits);
    RecordProperty("loadedBeforeTheLastQuit", loadedBeforeTheQuit);
}

// One fault of the hub on one of the recognizer's files, which the app fetches in their order: what the
// onboarding's practice page then says, and how the app gets past it once the hub is mended.
struct HubFault {
    enum class Recovery {
        // The practice page's Retry.
        retry,
        // Nothing but the app's own backoff.
        backoff,
    };

    std::string name;
    // The file's place in the export's list.
    std::size_t file;
    // Sets the fault up on the file's path before the app reaches it.
    std::function<void(LoopbackHubServer&, const std::string& path)> fault;
    // What the app says, from its start; and what it must say besides.
    std::string shown;
    std::vector<std::string> naming;
    // Mends the hub once the fault has been seen.
    std::function<void(LoopbackHubServer&, const std::string& path)> mend;
    Recovery recovery;

    // Whether `text` says what the app says of this fault, after `before`.
    bool saidIn(const std::string& text, std::string_view before = {}) const {
        return text.starts_with(std::string(before) + shown) &&
               std::ranges::all_of(
                   naming, [&](const std::string& part) { return text.find(part) != std::string::npos; });
    }
};

// The first `count` bytes of a file, without reading the rest.
std::string firstBytes(const fs::path& file, std::size_t count) {
    std::ifstream stream(file, std::ios::binary);
    std::string bytes(count, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    return bytes;
}

void respondWith(int status, LoopbackHubServer::Response& response) {
    response.setStatus(status);
    response.setBody("{\"error\":\"refused\"}", "application/json");
}

// Each fault of the hub is named on the onboarding's practice page as the app meets it, each Retry answers
// at once and says how often speech was tried, a refusal ends by itself within the app's backoff, and
// nothing a fault damaged is kept in the model folder. One start of the app meets them all: each fault
// falls on the file after the one the last fault fell on, or on the same file again.
TEST_F(RealModelsApp, EachFaultOfTheHubIsNamedOnScreenAndTheDownloadGetsPastItOnceTheHubIsMended) {
    const sonqua::ParakeetTdtExport::Export& recognizer = sonqua::ParakeetTdtExport::v3();
    const std::string repository(recognizer.repository);
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    const auto& files = recognizer.files;
    ASSERT_EQ(files.size(), 4u);
    ASSERT_EQ(files[3].remotePath, sonqua::ParakeetTdtExport::vocabularyText);
    const std::string vocabulary = readFile(*models_ / files[3].localPath);
    const std::string shortVocabulary = vocabulary.substr(0, vocabulary.size() / 2);
    const std::string otherVocabulary(vocabulary.size(), 'x');
    platform::Sha256 otherDigest;
    otherDigest.update(otherVocabulary);
    const std::string refused = "The model hub refused the download of " + repository +
                                " (HTTP 403). A later try may work; the app tries again by itself within 10 "
                                "minutes.";
    const auto serving = [&](const std::string& content) {
        return [&, content](LoopbackHubServer& server, const std::string&) {
            server.replaceFile(repository, std::string(files[3].remotePath), content, recognizer.revision);
        };
    };
    const auto always = [](std::function<void(LoopbackHubServer::Response&)> change) {
        return [change](LoopbackHubServer& server, const std::string& path) {
            server.always(path, [change](const LoopbackRequest&, LoopbackHubServer::Response& response) {
                change(response);
            });
        };
    };
    const auto nothing = [](LoopbackHubServer&, const std::string&) {};
    const auto mended = always([](LoopbackHubServer::Response&) {});
    const std::vector<HubFault> faults = {
        {"refused until the hub lets it",
         0,
         always([](auto& response) { respondWith(403, response); }),
         refused,
         {},
         mended,
         HubFault::Recovery::backoff},
        {"out of reach, then reached",
         1,
         always([](auto& response) { response.unanswered = true; }),
         "This computer is offline: the speech model downloads as soon as the network is back.",
         {},
         mended,
         HubFault::Recovery::retry},
        {"refused once",
         2,
         [](LoopbackHubServer& server, const std::string& path) {
             server.enqueue(path, [](const LoopbackRequest&, auto& response) { respondWith(403, response); });
         },
         refused,
         {},
         nothing,
         HubFault::Recovery::retry},
        {"cut short",
         3,
         serving(shortVocabulary),
         "vocab.txt arrived damaged (",
         {std::to_string(vocabulary.size()), std::to_string(shortVocabulary.size()),
          "; it is fetched again at the next try."},
         serving(vocabulary),
         HubFault::Recovery::retry},
        {"other bytes than pinned",
         3,
         serving(otherVocabulary),
         "vocab.txt arrived damaged (",
         {otherDigest.finishHex(), platform::Sha256::ofFile(*models_ / files[3].localPath)},
         serving(vocabulary),
         HubFault::Recovery::retry},
    };
    const auto pathOf = [&](const HubFault& fault) {
        return LoopbackHubServer::resolvePath(repository, files[fault.file].remotePath, recognizer.revision);
    };
    // Each file's first fault is set up now; a later one on the same file once the one before is mended.
    for (std::size_t index = 0; index < faults.size(); ++index) {
        if (index == 0 || faults[index - 1].file != faults[index].file) {
            faults[index].fault(hub, pathOf(faults[index]));
        }
    }

    launch(hub.baseURL());
    const std::optional<ShownWindow> onboarding = waitForWindow("Tamsel Voice", 560);
    ASSERT_TRUE(onboarding.has_value()) << appErrors();
    focus(onboarding->id);
    ASSERT_TRUE(clickOn("Continue")) << appErrors();
    // What the page said of the fault before: the next must say something new.
    std::string lastShown;
    for (std::size_t index = 0; index < faults.size(); ++index) {
        const HubFault& fault = faults[index];
        SCOPED_TRACE(fault.name);
        const std::optional<std::string> shown =
            shownText([&](const std::string& text) { return fault.saidIn(text) && text != lastShown; },
                      preparationPatience);
        ASSERT_TRUE(shown.has_value()) << fault.shown << " " << ::testing::PrintToString(fault.naming) << "\n"
                                       << readFile(logFile());
        lastShown = *shown;
        // Above it, the page blames nothing: the line says what stopped speech.
        EXPECT_TRUE(appShows(app::OnboardingContentModel::speechFailedSubtitle, 0ms));
        // From the second failure on, the text says how often speech was tried.
        if (index > 0) {
            EXPECT_TRUE(shown->ends_with(" times.") && shown->find(" Tried ") != std::string::npos) << *shown;
        }
        // The indicator says it too, cut where it would not fit rather than run off the screen.
        EXPECT_TRUE(shownText(
            [&](const std::string& text) { return fault.saidIn(text, "Speech model didn't download. "); },
            30s));
        const std::optional<ShownWindow> indicator = shownWindow("Tamsel Voice indicator");
        ASSERT_TRUE(indicator.has_value());
        EXPECT_TRUE(indicator->x >= 0 && indicator->x + indicator->width <=
                                             PrivateDesktop::screenWidth(PrivateDesktop::Session::x11))
            << indicator->x << " + " << indicator->width;
        screenshot("RealModels-fault-" + std::to_string(index + 1));
        // The files before this one are whole, and nothing of it is kept but an empty start.
        for (std::size_t before = 0; before < fault.file; ++before) {
            EXPECT_TRUE(cachedWhole(files[before].localPath)) << files[before].localPath;
        }
        const fs::path faulted = recognizerFolder() / files[fault.file].localPath;
        EXPECT_FALSE(fs::exists(faulted)) << faulted;
        const fs::path partial = faulted.string() + ".partial";
        EXPECT_TRUE(!fs::exists(partial) || fs::file_size(partial) == 0) << partial;

        fault.mend(hub, pathOf(fault));
        if (index + 1 < faults.size() && faults[index + 1].file == fault.file) {
            faults[index + 1].fault(hub, pathOf(faults[index + 1]));
        }
        const auto mendedAt = std::chrono::steady_clock::now();
        if (fault.recovery == HubFault::Recovery::retry) {
            // Retry asks the hub again at once, well before the backoff's next try.
            const std::size_t asked = hub.requestsFor(pathOf(fault)).size();
            ASSERT_TRUE(clickOn("Retry")) << readFile(logFile());
            EXPECT_TRUE(waitUntil([&] { return hub.requestsFor(pathOf(fault)).size() > asked; }, 20s));
        }
        // Past the fault: the file is whole, or the next fault on it was met.
        const bool sameFileNext = index + 1 < faults.size() && faults[index + 1].file == fault.file;
        const auto patience = fault.recovery == HubFault::Recovery::backoff
                                  ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                        3 * app::SpeechRetryWatch::firstBackoff + 30s)
                                  : std::chrono::milliseconds(120s);
        EXPECT_TRUE(waitUntil(
            [&] {
                return sameFileNext
                           ? shownText(
                                 [&](const std::string& text) { return faults[index + 1].saidIn(text); }, 0ms)
                                 .has_value()
                           : cachedWhole(files[fault.file].localPath);
            },
            patience))
            << readFile(logFile());
        const auto took =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - mendedAt);
        std::printf("%s: past it %lld s after the hub was mended (%s)\n", fault.name.c_str(),
                    static_cast<long long>(took.count()),
                    fault.recovery == HubFault::Recovery::retry ? "Retry" : "backoff");
    }
    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience)) << readFile(logFile());
    EXPECT_TRUE(appShows("Your words will appear here, just as they do in any app.", 30s));
    EXPECT_TRUE(logHas("speech engine failed again: " + lastShown)) << readFile(logFile());
    for (const auto& file : files) {
        EXPECT_TRUE(cachedWhole(file.localPath)) << file.localPath;
    }
    for (const std::string& file : filesBelow(recognizerFolder())) {
        EXPECT_FALSE(file.ends_with(".partial") || file.ends_with(".etag")) << file;
    }
    screenshot("RealModels-fault-ready");
}

// A model folder on a disk with room for a few megabytes: the download stops at the first write that finds
// no room, the indicator says so, with how much the model needs and where, and the folder holds nothing
// but the files that fitted and the start of the one that did not, with the tag a resumed request names.
TEST_F(RealModelsApp, AFullDiskIsNamedWithTheRoomTheModelNeedsAndLeavesOnlyAResumablePartial) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    const fs::path modelsFolder = home() / "data" / "Sonqua" / "Models";
    SmallFilesystem disk(modelsFolder, 4 * 1024 * 1024);
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    launch(hub.baseURL());
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 560).has_value()) << appErrors();
    const std::string full = "Speech model didn't download. The disk is full: the speech model needs about " +
                             std::to_string((ModelStore::speechModelBytes() + 999'999) / 1'000'000) +
                             " MB free in " + modelsFolder.string() + ".";
    EXPECT_TRUE(appShows(full, preparationPatience)) << full << "\n" << readFile(logFile());
    screenshot("RealModels-full-disk");

    const auto& files = sonqua::ParakeetTdtExport::v3().files;
    EXPECT_TRUE(cachedWhole(files[0].localPath)) << files[0].localPath;
    const fs::path encoder = recognizerFolder() / files[1].localPath;
    const fs::path partial = encoder.string() + ".partial";
    EXPECT_FALSE(fs::exists(encoder));
    ASSERT_TRUE(fs::exists(partial)) << ::testing::PrintToString(filesBelow(recognizerFolder()));
    // What it holds is the encoder's start.
    const std::string started = readFile(partial);
    EXPECT_GT(started.size(), 0u);
    EXPECT_EQ(started, firstBytes(*models_ / files[1].localPath, started.size()));
    EXPECT_FALSE(readFile(partial.string() + ".etag").empty());
    const std::string encoderFile(files[1].localPath);
    for (const std::string& file : filesBelow(recognizerFolder())) {
        EXPECT_TRUE(file == files[0].localPath || file == encoderFile + ".partial" ||
                    file == encoderFile + ".partial.etag" || file.starts_with("."))
            << file;
    }
}

// The call: the person at the microphone says one sentence; the others, in another voice, two.
const std::string yourSentence = "Let us move the launch review to Thursday morning";
const std::vector<std::string> othersSentences = {"The lighthouse photographs arrived from the printer today",
                                                  "We can hang them in the lobby before the guests arrive"};
// Recognizing the call, with the diarizer's refused download, on a busy 2-core machine.
constexpr auto transcriptionPatience = 300s;

TEST_F(RealModelsApp,
       ARecordedCallIsTranscribedOnBothChannelsAndReadyWithoutSpeakerTurnsWhenNoDiarizerIsServed) {
    TemporaryDirectory scratch;
    const double yourEnd =
        writeSpokenRecording(microphoneFixture(), scratch.path(), {{1.0, yourSentence}}, 60);
    const double othersEnd = writeSpokenRecording(
        systemFixture(), scratch.path(),
        {{yourEnd + 1.0, othersSentences[0], "en+f3"}, {0, othersSentences[1], "en+f3"}}, 60);
    ASSERT_GT(othersEnd, yourEnd) << "espeak-ng made no speech";
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    // A dictation from before: the app opens its main window, not the onboarding.
    StoreBuilder(dataFolder()).dictation("An earlier dictation", std::nullopt, platform::Date::now());
    launch(hub.baseURL(), {"TAMSEL_SYSTEM_FIXTURE=" + systemFixture().string()});
    const std::optional<ShownWindow> main = waitForWindow("Tamsel Voice", 1440);
    ASSERT_TRUE(main.has_value()) << appErrors();
    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience)) << readFile(logFile());

    focus(main->id);
    type(XK_n, true);
    std::optional<Store::WholeMeeting> recording;
    ASSERT_TRUE(waitUntil([&] { return (recording = storedMeeting(Meeting::State::recording)).has_value(); }))
        << readFile(logFile()) << appErrors();
    // Recorded until the others have finished and a second after.
    const auto heardAll = static_cast<std::int64_t>((othersEnd + 1) * 16000);
    ASSERT_TRUE(waitUntil([&] { return framesIn(recording->meeting.others.audioURL) >= heardAll; }, 120s))
        << readFile(logFile());
    screenshot("RealModels-call-recording");
    ASSERT_TRUE(clickOn("Stop")) << appErrors();

    std::optional<Store::WholeMeeting> ready;
    ASSERT_TRUE(waitUntil([&] { return (ready = storedMeeting(Meeting::State::ready)).has_value(); },
                          transcriptionPatience))
        << readFile(logFile());
    const std::string id = ready->meeting.id.uuidString();
    EXPECT_EQ(ready->meeting.id, recording->meeting.id);
    EXPECT_EQ(ready->meeting.transcriptionError, std::nullopt);
    const std::vector<std::string> you = channelWords(ready->segments, Segment::Channel::you);
    std::vector<std::string> saidByOthers;
    for (const std::string& sentence : othersSentences) {
        const std::vector<std::string> words = scoredWords(sentence);
        saidByOthers.insert(saidByOthers.end(), words.begin(), words.end());
    }
    const std::vector<std::string> others = channelWords(ready->segments, Segment::Channel::others);
    const double yourErrors = wordErrorRate(scoredWords(yourSentence), you);
    const double othersErrors = wordErrorRate(saidByOthers, others);
    std::printf("you: WER %.3f over %zu words; others: WER %.3f over %zu words\n", yourErrors, you.size(),
                othersErrors, others.size());
    EXPECT_LE(yourErrors, 0.15);
    EXPECT_LE(othersErrors, 0.15);
    // No diarizer could load: the meeting is ready all the same, with no turns, and the log says why.
    EXPECT_TRUE(ready->speakerTurns.empty());
    EXPECT_TRUE(logHas("meeting " + id + " speakers not labelled: ")) << readFile(logFile());

    // The others' words find the meeting from the command line.
    const ProcessResult search = runTamsel({"search", "lighthouse"});
    EXPECT_EQ(search.status, 0) << search.error;
    EXPECT_NE(search.output.find(id), std::string::npos) << search.output;
    // Its markdown holds what each side said, the others' words with no speaker of their own.
    const ProcessResult markdown = runTamsel({"meeting", id});
    EXPECT_EQ(markdown.status, 0) << markdown.error;
    for (const char* word : {"Thursday", "lighthouse", "lobby"}) {
        EXPECT_NE(markdown.output.find(word), std::string::npos) << word << " in " << markdown.output;
    }
    // The meeting's page shows both sides' words.
    focus(main->id);
    ASSERT_TRUE(clickOn("Transcript"));
    EXPECT_TRUE(appShows(ready->segments.back().text, 30s)) << ready->segments.back().text;
    // And says why its speakers have no labels (and, once the app has tried more than once, how often),
    // offering to try again.
    const std::string unlabelled =
        "Speaker labels are unavailable. The model hub does not serve " +
        std::string(sonqua::Nemotron3DiarizationExport::repository) +
        " (HTTP 404), so the model that labels speakers cannot be downloaded from it.";
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::ranges::any_of(shownElements(app_), [&](const ShownElement& element) {
                return element.text.starts_with(unlabelled);
            });
        },
        30s))
        << unlabelled;
    EXPECT_TRUE(appShows("Try again", 0ms));
    screenshot("RealModels-call-transcript");
}

// A name the recognizer alone spells its own way ("Akafer"), added on the Vocabulary page with that as how
// it sounds: the app fetches the keyword model then, its progress on the page, and the held dictation lands
// in the GTK 3 entry with the name as written.
TEST_F(RealModelsApp, ATermAddedOnTheVocabularyPageIsSpelledAsWrittenInAGtkEntry) {
    const std::optional<fs::path> keywords = realParakeetCtc();
    if (!keywords) {
        GTEST_SKIP() << realParakeetCtcRepository << " is not reachable from this machine";
    }
    const std::string sentence = "Okafor is leading the design review";
    TemporaryDirectory scratch;
    const double speechEnd = writeSpokenRecording(microphoneFixture(), scratch.path(),
                                                  {{leadSeconds, sentence}}, leadSeconds + tailSeconds);
    ASSERT_GT(speechEnd, leadSeconds) << "espeak-ng made no speech";
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    serveKeywordModel(hub, *keywords);
    // The keyword model's graph holds part way, so that its progress stays on the page.
    const sonqua::LinuxModelEntry keywordModel = sonqua::ParakeetCtcExport::entry();
    hub.enqueue(LoopbackHubServer::resolvePath(keywordModel.repository,
                                               std::string(sonqua::ParakeetCtcExport::modelGraph),
                                               keywordModel.revision),
                [](const LoopbackRequest&, LoopbackHubServer::Response& response) {
                    response.stallAfter = pauseAfterBytes;
                });
    StoreBuilder(dataFolder()).dictation("An earlier dictation", std::nullopt, platform::Date::now());
    launch(hub.baseURL());
    const std::optional<ShownWindow> main = waitForWindow("Tamsel Voice", 1440);
    ASSERT_TRUE(main.has_value()) << appErrors();
    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience)) << readFile(logFile());

    focus(main->id);
    ASSERT_TRUE(clickOn("Vocabulary")) << appErrors();
    ASSERT_TRUE(appShows("Names and words Tamsel Voice should spell your way."));
    ASSERT_TRUE(clickOn("Word or name")) << appErrors();
    typeText("Okafor");
    // How it sounds: what the recognizer alone writes for it in this recording.
    ASSERT_TRUE(clickOn("Sounds like (optional)")) << appErrors();
    typeText("Akafer");
    ASSERT_TRUE(clickOn("Add")) << appErrors();
    EXPECT_TRUE(appShows("Okafor"));
    ASSERT_TRUE(hub.waitForStalls(1, 120s)) << readFile(logFile()) << appErrors();
    const std::string downloading = "Downloading the model that spells your words: ";
    const auto shownDownload = [&]() -> std::optional<int> {
        for (const ShownElement& element : shownElements(app_)) {
            if (element.text.starts_with(downloading) && element.text.ends_with("%")) {
                return std::stoi(element.text.substr(downloading.size()));
            }
        }
        return std::nullopt;
    };
    std::optional<int> shown;
    EXPECT_TRUE(waitUntil([&] { return (shown = shownDownload()).value_or(0) > 0; })) << readFile(logFile());
    EXPECT_LT(shown.value_or(100), 100);
    screenshot("RealModels-vocabulary-downloading");
    hub.releaseStalls();
    ASSERT_TRUE(waitUntil([&] { return logHas("vocabulary boosting ready"); }, preparationPatience))
        << readFile(logFile()) << appErrors();
    EXPECT_TRUE(waitUntil([&] { return !shownDownload(); })) << shownDownload().value_or(-1);
    screenshot("RealModels-vocabulary-term-added");

    ASSERT_NO_FATAL_FAILURE(holdToDictateIntoAGtkEntry(speechEnd));

    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return (dictations = storedDictations()).size() == 2; }, 120s))
        << readFile(logFile()) << appErrors();
    const Dictation& dictated =
        dictations[0].rawText == "An earlier dictation" ? dictations[1] : dictations[0];
    std::printf("heard \"%s\"\n", dictated.rawText.c_str());
    EXPECT_NE(dictated.rawText.find("Okafor"), std::string::npos) << dictated.rawText;
    const std::string typed = dictated.cleanText.value_or(dictated.rawText);
    EXPECT_EQ(waitForWindowText("entry: ", typed), typed);
    EXPECT_NE(typed.find("Okafor"), std::string::npos) << typed;
    std::this_thread::sleep_for(500ms);
    screenshot("RealModels-vocabulary-dictated-into-gtk-entry");
}

// Terms typed on the Vocabulary page one after another while the keyword model is first fetched: the first
// starts the download, which holds part way; ten more typed in a row, each with Return, are all kept, and
// stay kept once the download ends and boosting is ready.
TEST_F(RealModelsApp, TermsTypedInARowWhileTheKeywordModelDownloadsAreAllKept) {
    const std::optional<fs::path> keywords = realParakeetCtc();
    if (!keywords) {
        GTEST_SKIP() << realParakeetCtcRepository << " is not reachable from this machine";
    }
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    serveKeywordModel(hub, *keywords);
    const sonqua::LinuxModelEntry keywordModel = sonqua::ParakeetCtcExport::entry();
    hub.enqueue(LoopbackHubServer::resolvePath(keywordModel.repository,
                                               std::string(sonqua::ParakeetCtcExport::modelGraph),
                                               keywordModel.revision),
                [](const LoopbackRequest&, LoopbackHubServer::Response& response) {
                    response.stallAfter = pauseAfterBytes;
                });
    StoreBuilder(dataFolder()).dictation("An earlier dictation", std::nullopt, platform::Date::now());
    launch(hub.baseURL());
    const std::optional<ShownWindow> main = waitForWindow("Tamsel Voice", 1440);
    ASSERT_TRUE(main.has_value()) << appErrors();
    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience)) << readFile(logFile());

    focus(main->id);
    ASSERT_TRUE(clickOn("Vocabulary")) << appErrors();
    ASSERT_TRUE(clickOn("Word or name")) << appErrors();
    typeText("Okafor");
    type(XK_Return);
    ASSERT_TRUE(hub.waitForStalls(1, 120s)) << readFile(logFile()) << appErrors();
    const std::vector<std::string> terms{"Kowalczyk", "Bjornsson", "Tehrani", "Nguyen",  "Xiaoling",
                                         "Szymanski", "Katarzyna", "Xiomara", "Kwabena", "Oyelaran"};
    for (const std::string& term : terms) {
        typeText(term);
        type(XK_Return);
    }
    const auto storedTerms = [&] {
        std::vector<std::string> stored;
        try {
            for (const VocabularyEntry& entry : Store::readOnlyAt(dataFolder()).vocabulary()) {
                stored.push_back(entry.term);
            }
        } catch (const std::exception&) {
        }
        return stored;
    };
    std::vector<std::string> stored;
    EXPECT_TRUE(waitUntil([&] { return (stored = storedTerms()).size() == terms.size() + 1; }, 60s))
        << stored.size() << " kept";
    std::printf("terms kept while the keyword model downloads: %zu of %zu\n", stored.size(),
                terms.size() + 1);
    hub.releaseStalls();
    ASSERT_TRUE(waitUntil([&] { return logHas("vocabulary boosting ready"); }, preparationPatience))
        << readFile(logFile()) << appErrors();
    EXPECT_EQ(storedTerms().size(), terms.size() + 1);
    for (const std::string& term : terms) {
        EXPECT_TRUE(appShows(term, 15s)) << term;
    }
}

// "1.2 million" of "borrowed £1.2 million to"; nothing when no amount is written in figures.
std::string amountOf(const std::string& text) {
    std::smatch found;
    static const std::regex amount(R"((\d+(?:\.\d+)?)\s*(thousand|million|billion))");
    return std::regex_search(text, found, amount) ? found.str(1) + " " + found.str(2) : std::string();
}

// "One point two million pounds", dictated as a person does into the shipped app: the right Control key
// held, espeak-ng's sentence played into a PulseAudio microphone at 48 kHz after a pause, in voices, speeds
// and pauses that vary, the words landing in a GTK 3 entry. Each dictation writes the amount "1.2 million"
// as onnx-asr writes it from the file as it was played ("£1.2 billion" came out of some dictations once).
TEST_F(RealModelsApp, AnAmountDictatedIntoTheMicrophoneIsWrittenAsOnnxAsrWritesIt) {
    std::string whyNot;
    const std::unique_ptr<PulseAudioServer> sound = PulseAudioServer::start(
        {"load-module module-null-sink sink_name=room rate=48000 channels=2 format=s16le",
         "load-module module-remap-source source_name=mic master=room.monitor", "set-default-source mic"},
        whyNot);
    if (!sound) {
        GTEST_SKIP() << whyNot;
    }
    TemporaryDirectory scratch;
    OnnxAsrPeer peer(OnnxAsrPeer::recognizerFolder(*models_, scratch.path()), 2, scratch.path());
    if (peer.unavailable()) {
        GTEST_SKIP() << *peer.unavailable();
    }
    const std::string sentence =
        "Last year the company borrowed one point two million pounds to build the new factory.";
    struct Said {
        std::string voice;
        int wordsPerMinute;
        // Silence at the start of the played file, after the indicator shows.
        double pause;
    };
    const std::vector<Said> dictations{{"en-gb", 190, 0.0}, {"en-us", 150, 0.2},      {"en-gb", 145, 0.45},
                                       {"en-us", 185, 0.8}, {"en-gb-x-rp", 170, 0.1}, {"en-us", 175, 0.3},
                                       {"en-gb", 160, 0.6}, {"en-us", 140, 0.0},      {"en-gb", 200, 0.25},
                                       {"en-us", 165, 1.0}, {"en-gb", 175, 0.05},     {"en-us", 190, 0.5},
                                       {"en-gb", 150, 1.5}, {"en-us", 160, 0.15}};
    std::vector<std::vector<float>> played;
    for (std::size_t i = 0; i < dictations.size(); ++i) {
        const Said& said = dictations[i];
        std::vector<float> samples(static_cast<std::size_t>(said.pause * 16000), 0.0f);
        const std::vector<float> speech =
            spokenSamplesTrimmed(scratch.path(), sentence, said.voice, said.wordsPerMinute);
        ASSERT_GT(speech.size(), 16000u) << "espeak-ng made no speech";
        samples.insert(samples.end(), speech.begin(), speech.end());
        samples.resize(samples.size() + 6400, 0.0f);
        WavWriter writer(home() / ("said-" + std::to_string(i) + ".wav"));
        writer.append(samples);
        writer.finish();
        // As the file holds them.
        for (float& sample : samples) {
            sample = std::round(sample * 32767.0f) / 32768.0f;
        }
        played.push_back(std::move(samples));
    }

    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    // A dictation from before: the app opens its main window, not the onboarding.
    StoreBuilder(dataFolder()).dictation("An earlier dictation", std::nullopt, platform::Date::now());
    launchApp(TAMSEL_VOICE, {"REGISTRY_URL=" + hub.baseURL(), "PULSE_SERVER=" + sound->address()});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return speechReady(); }, preparationPatience))
        << readFile(logFile()) << appErrors();

    std::vector<Dictation> landed;
    for (std::size_t i = 0; i < dictations.size(); ++i) {
        // A new entry each time, so that it shows this dictation's words alone.
        openGtkEntry();
        ASSERT_FALSE(HasFatalFailure());
        pressKey(XK_Control_R);
        ASSERT_TRUE(waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s))
            << readFile(logFile());
        SpawnOptions options;
        options.environment = {"PULSE_SERVER=" + sound->address()};
        const pid_t player = spawnProcess({"paplay", "--latency-msec=20", "-d", "room",
                                           (home() / ("said-" + std::to_string(i) + ".wav")).string()},
                                          options);
        ASSERT_GT(player, 0);
        int status = 0;
        ::waitpid(player, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sound->log();
        std::this_thread::sleep_for(300ms);
        releaseKey(XK_Control_R);
        std::vector<Dictation> stored;
        ASSERT_TRUE(waitUntil(
            [&] {
                try {
                    stored = Store::readOnlyAt(dataFolder()).recentDictations(i + 2, std::nullopt);
                } catch (const std::exception&) {
                }
                return stored.size() == i + 2;
            },
            120s))
            << readFile(logFile()) << appErrors();
        landed.push_back(stored.front());
        const std::string typed = stored.front().text();
        EXPECT_EQ(waitForWindowText("entry: ", typed), typed) << i + 1;
    }
    for (std::size_t i = 0; i < dictations.size(); ++i) {
        const Said& said = dictations[i];
        const Dictation& dictation = landed[i];
        const std::optional<OnnxAsrPeer::Run> asPlayed = peer.recognize(played[i]);
        ASSERT_TRUE(asPlayed) << "onnx-asr stopped";
        std::printf("%2zu %s %d, %.2f s before: landed \"%s\", onnx-asr on the file \"%s\"\n", i + 1,
                    said.voice.c_str(), said.wordsPerMinute, said.pause, dictation.text().c_str(),
                    asPlayed->text.c_str());
        const std::string amount = amountOf(dictation.rawText);
        EXPECT_EQ(amount, "1.2 million") << i + 1;
        EXPECT_EQ(amountOf(dictation.text()), amount) << i + 1;
        EXPECT_EQ(amountOf(asPlayed->text), amount) << i + 1;
    }
}

// The shipped app with the real models on Wayland compositors, headless, while espeak-ng's sentence is
// said: on KDE Plasma its shortcut, bound through KDE's portal, is held on a keyboard (KWin's fake input,
// for headless KWin has none); on sway, which gives apps no shortcut, `tamsel dictation start` and `stop`
// run as its key binding runs them. The words land in the GTK 3 entry that has the focus, and the earlier
// clipboard is there afterwards.
class RealModelsOnWayland : public AppOnDesktop,
                            public ::testing::WithParamInterface<PrivateDesktop::Session> {
protected:
    PrivateDesktop::Options desktopOptions() const override { return {.session = GetParam()}; }

    void SetUp() override {
        if (const std::string missing = missingRealModels(detectorGraph_, models_, pins_); !missing.empty()) {
            GTEST_SKIP() << missing;
        }
        AppOnDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        fetchFromTheLoopbackHubAlone(environment_);
    }

    std::string clipboard() const {
        return runProcess("/usr/bin/wl-paste", {"--no-newline"}, environmentChanges(desktop_->environment()))
            .output;
    }
    bool dictationCommand(const std::string& command) const {
        return runTamsel({"dictation", command}).status == 0;
    }

    std::optional<fs::path> detectorGraph_;
    std::optional<fs::path> models_;
    ModelPinsFile pins_;
    ScopedEnvironment environment_;
};

TEST_P(RealModelsOnWayland, ADictationStartedAsTheDesktopStartsItTypesTheSpokenSentenceIntoAGtkEntry) {
    const bool kde = GetParam() == PrivateDesktop::Session::kwin;
    std::unique_ptr<KwinFakeInput> keyboard;
    if (kde) {
        std::string whyNot;
        keyboard = KwinFakeInput::connect(*desktop_, whyNot);
        ASSERT_TRUE(keyboard) << whyNot;
    }
    TemporaryDirectory scratch;
    const fs::path microphone = desktop_->home() / "mic.wav";
    const double speechEnd = writeSpokenRecording(microphone, scratch.path(), {{leadSeconds, spokenSentence}},
                                                  leadSeconds + tailSeconds);
    ASSERT_GT(speechEnd, leadSeconds) << "espeak-ng made no speech";
    LoopbackHubServer hub;
    serveRecognizer(hub, *models_);
    serveDetector(hub, *detectorGraph_);
    // A dictation from before: the app opens its main window, not the onboarding.
    StoreBuilder(dataFolder()).dictation("An earlier dictation", std::nullopt, platform::Date::now());
    writeFile(defaultsFile(), R"({"vesk.cleanupDictation": false, "vesk.meetingNotes": false})");
    ASSERT_TRUE(runToSuccess({"wl-copy", "earlier clipboard"},
                             {desktop_->environment(), desktop_->home() / "wl-copy.log", {}}));

    launchApp(TAMSEL_VOICE, {"REGISTRY_URL=" + hub.baseURL(), "TAMSEL_MIC_FIXTURE=" + microphone.string()});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return logHas("speech engine ready") && logHas("vad model ready"); },
                          preparationPatience))
        << readFile(logFile()) << appErrors();
    // The desktop's binding, which only the app's log tells, or the name `tamsel dictation` sends to.
    ASSERT_TRUE(waitUntil(
        [&] {
            return kde ? logHas("hotkey shortcut hold bound by the desktop to Ctrl+Alt+D")
                       : desktop_->busNameOwned(appIdentifier);
        },
        30s))
        << readFile(logFile()) << desktop_->logs();

    PipedProcess window({builtProgram(GTK_TEXT_WINDOW).string()}, desktop_->environment());
    ASSERT_EQ(window.line(30s), "ready") << desktop_->logs();
    const std::vector<std::uint32_t> chord{KEY_LEFTCTRL, KEY_LEFTALT, KEY_D};
    ASSERT_TRUE(kde ? keyboard->press(chord) : dictationCommand("start"));
    EXPECT_TRUE(waitUntil([&] { return indicatorShown(); }, 30s)) << readFile(logFile());
    // Held as a person holds it, until the sentence has been said and a little after.
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(speechEnd * 1000) + 800));
    ASSERT_TRUE(kde ? keyboard->release(chord) : dictationCommand("stop"));

    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return (dictations = storedDictations()).size() >= 2; }, 120s))
        << readFile(logFile());
    const Dictation& spoken = dictations.front();
    const double errors = wordErrorRate(scoredWords(spokenSentence), scoredWords(spoken.rawText));
    std::printf("%s: \"%s\", WER %.3f\n", PrivateDesktop::name(GetParam()), spoken.rawText.c_str(), errors);
    EXPECT_LE(errors, 0.15) << spoken.rawText;
    const std::string typed = spoken.cleanText.value_or(spoken.rawText);
    EXPECT_EQ(waitForFieldText(window, typed), typed) << readFile(logFile());
    // Delivered, not copied: the earlier clipboard is there again.
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "earlier clipboard"; }, 15s)) << clipboard();
}

INSTANTIATE_TEST_SUITE_P(Desktops, RealModelsOnWayland,
                         ::testing::Values(PrivateDesktop::Session::sway, PrivateDesktop::Session::kwin),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
