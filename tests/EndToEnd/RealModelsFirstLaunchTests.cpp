// The shipped app's first start with the real models, as a person meets it on a machine that reaches the
// model hub: a hub on 127.0.0.1 stands in for it and serves the Linux model set's export repositories at
// the revisions the set fetches (the recognizer's graphs from the real-weights fixture, the detector's
// from its npm copy). On a private X server, session bus and accessibility bus, with an empty home, the
// app downloads them with its progress on screen, warms up, and a held right Ctrl turns an espeak-ng
// sentence, played as the microphone, into text in a GTK 3 entry. Screenshots "RealModels-*.png" are left
// in "screenshots" beside the test program (or $TAMSEL_SCREENSHOTS).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>

#include "Audio/Files/WavWriter.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "tests/EndToEnd/ShownElements.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/SpokenSpeech.h"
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

constexpr const char* appIdentifier = "com.tamselvoice.app.dev";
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

void serveDetector(LoopbackHubServer& hub, const fs::path& graph) {
    const sonqua::LinuxModelEntry* detector = sonqua::LinuxModelSet::find(sonqua::Repo::vad);
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->files.size(), 1u);
    hub.addFileOnDisk(detector->repository, std::string(detector->files.front().remotePath), graph,
                      detector->revision);
}

// The sentence between its silences as the microphone's file; the seconds from its start to the
// sentence's end, 0 when espeak-ng made nothing.
double writeSpokenFixture(const fs::path& file, const fs::path& scratch) {
    const std::vector<float> speech = spokenSamplesTrimmed(scratch, spokenSentence);
    std::vector<float> samples(static_cast<std::size_t>(leadSeconds * 16000), 0.0f);
    samples.insert(samples.end(), speech.begin(), speech.end());
    const double speechEnd = static_cast<double>(samples.size()) / 16000;
    samples.resize(samples.size() + static_cast<std::size_t>(tailSeconds * 16000), 0.0f);
    WavWriter writer(file);
    writer.append(samples);
    writer.finish();
    return speech.empty() ? 0 : speechEnd;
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

class RealModelsFirstLaunch : public ::testing::Test, protected X11Screen {
protected:
    void SetUp() override {
        if (!speechToolsInstalled()) {
            GTEST_SKIP() << "espeak-ng and sox are not installed";
        }
        if (!runToSuccess({"/usr/bin/python3", "-c",
                           "import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk"},
                          {{}, "/dev/null", {}})) {
            GTEST_SKIP() << "python3-gi with gir1.2-gtk-3.0 is not installed";
        }
        detectorGraph_ = fetchedOnnxFixture("silero_vad.onnx");
        if (!detectorGraph_) {
            GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
        }
        models_ = realParakeetV3();
        if (!models_) {
            GTEST_SKIP() << realParakeetV3Repository << " is not reachable from this machine";
        }
        std::string whyNot;
        bool missingProgram = false;
        desktop_ = PrivateDesktop::start(whyNot, missingProgram);
        if (!desktop_) {
            if (missingProgram) {
                GTEST_SKIP() << whyNot;
            }
            FAIL() << whyNot;
        }
        accessibility_ = AccessibilityBus::start(desktop_->busAddress(), desktop_->home() / "at-spi.log",
                                                 whyNot, missingProgram);
        if (!accessibility_) {
            if (missingProgram) {
                GTEST_SKIP() << whyNot;
            }
            FAIL() << whyNot;
        }
        // This process reads the app's accessible tree on the same buses; the app inherits the rest.
        environment_.set("DBUS_SESSION_BUS_ADDRESS", desktop_->busAddress());
        environment_.unset("AT_SPI_BUS_ADDRESS");
        for (const char* name :
             {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
              sonqua::LinuxModelSet::selectionVariable, sonqua::LinuxModelSet::weightsVariable}) {
            environment_.unset(name);
        }
        ASSERT_TRUE(openScreen(desktop_->display()));
        // Cloud off: no dictation clean-up and no meeting notes from the service.
        writeFile(desktop_->home() / "config" / appIdentifier / "defaults.json",
                  R"({"vesk.cleanupDictation": false, "vesk.meetingNotes": false})");
    }

    void TearDown() override {
        window_.reset();
        if (app_ > 0) {
            stopProcess(app_);
        }
        closeScreen();
    }

    fs::path dataFolder() const { return desktop_->home() / "data" / appIdentifier; }
    fs::path logFile() const { return desktop_->home() / "state" / appIdentifier / "tamsel.log"; }
    fs::path microphoneFixture() const { return desktop_->home() / "mic.wav"; }
    std::string appErrors() const { return readFile(desktop_->home() / "stderr.log"); }
    bool logHas(const std::string& message) const {
        return readFile(logFile()).find("\"message\":\"" + message) != std::string::npos;
    }

    std::vector<std::string> desktopEnvironment() const {
        std::vector<std::string> environment = desktop_->environment();
        environment.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        return environment;
    }

    static fs::path builtProgram(const std::string& name) {
        return (platform::executablePath().parent_path() / name).lexically_normal();
    }

    void launch(const std::string& hubURL) {
        SpawnOptions options;
        options.environment = desktopEnvironment();
        options.environment.push_back("REGISTRY_URL=" + hubURL);
        options.environment.push_back("TAMSEL_MIC_FIXTURE=" + microphoneFixture().string());
        options.errorLog = desktop_->home() / "stderr.log";
        app_ = spawnProcess({builtProgram(TAMSEL_VOICE).string()}, options);
        ASSERT_GT(app_, 0);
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

    std::vector<Dictation> storedDictations() const {
        try {
            return Store::readOnlyAt(dataFolder()).recentDictations(10, std::nullopt);
        } catch (const std::exception&) {
            return {};
        }
    }

    // Waits for the GTK entry to hold `text`; its last text when it never does.
    std::string waitForEntryText(const std::string& text) {
        std::string last;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (last != text && std::chrono::steady_clock::now() < deadline) {
            const std::string line = window_->line(1s);
            if (line.starts_with("entry: ")) {
                last = nlohmann::json::parse(line.substr(7)).get<std::string>();
            }
        }
        return last;
    }

    std::optional<fs::path> detectorGraph_;
    std::optional<fs::path> models_;
    std::unique_ptr<PrivateDesktop> desktop_;
    std::unique_ptr<AccessibilityBus> accessibility_;
    ScopedEnvironment environment_;
    pid_t app_ = -1;
    std::unique_ptr<PipedProcess> window_;
};

TEST_F(RealModelsFirstLaunch, DownloadsTheModelsWithItsProgressShownThenTypesASpokenSentenceIntoAGtkEntry) {
    TemporaryDirectory scratch;
    const double speechEnd = writeSpokenFixture(microphoneFixture(), scratch.path());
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
    std::optional<ShownElement> next;
    ASSERT_TRUE(waitUntil([&] { return (next = shownElement(app_, "Continue")).has_value(); }));
    click(next->x + next->width / 2, next->y + next->height / 2);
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

    ASSERT_TRUE(waitUntil([&] { return logHas("speech engine ready") && logHas("vad model ready"); },
                          preparationPatience))
        << readFile(logFile()) << appErrors();
    screenshot("RealModels-4-ready");

    window_ = std::make_unique<PipedProcess>(std::vector<std::string>{builtProgram(GTK_TEXT_WINDOW).string()},
                                             desktopEnvironment());
    ASSERT_EQ(window_->line(30s), "ready");
    window_->writeLine("focus-second");
    ASSERT_EQ(window_->line(), "focused");
    // Held as a person holds it: from when the indicator shows the app listening until the sentence has
    // been said, and a little after.
    pressKey(XK_Control_R);
    const bool listening = waitUntil([&] { return shownWindow("Tamsel Voice indicator").has_value(); }, 30s);
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(speechEnd * 1000) + 800));
    releaseKey(XK_Control_R);
    ASSERT_TRUE(listening) << "the indicator never showed" << readFile(logFile());

    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 120s))
        << readFile(logFile()) << appErrors();
    ASSERT_EQ(dictations.size(), 1u);
    const double errors = wordErrorRate(scoredWords(spokenSentence), scoredWords(dictations[0].rawText));
    std::printf("heard \"%s\" (WER %.3f)\n", dictations[0].rawText.c_str(), errors);
    EXPECT_LE(errors, 0.15) << dictations[0].rawText;
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForEntryText(typed), typed);
    std::this_thread::sleep_for(500ms);
    screenshot("RealModels-5-dictated-into-gtk-entry");
}

} // namespace
} // namespace tamsel::testing
