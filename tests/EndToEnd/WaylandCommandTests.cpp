// The app on the Wayland desktops that give apps no shortcut (sway, GNOME), headless: `tamsel dictation
// start` and `stop`, run as the desktop's key binding runs them on a key's press and release, dictate, and
// on sway the words are typed into the GTK 3 field that has the focus.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Audio/Files/WavWriter.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "tests/EndToEnd/EndToEndScript.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/AppOnDesktop.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FieldTextWindow.h"
#include "tests/Support/KwinFakeInput.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/PythonToolkits.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;

class WaylandCommandTest : public AppOnDesktop, public ::testing::WithParamInterface<Compositor> {
protected:
    PrivateDesktop::Options desktopOptions() const override { return {.session = GetParam()}; }

    void SetUp() override {
        AppOnDesktop::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        WavWriter writer(home() / "mic.wav");
        writer.append(endtoend::conversation().channel(endtoend::youSpeech, endtoend::fixtureSeconds));
        writer.finish();
    }

    void launchApp() {
        AppOnDesktop::launchApp(TAMSEL_VOICE_E2E, {"TAMSEL_MIC_FIXTURE=" + (home() / "mic.wav").string(),
                                                   "TAMSEL_SYSTEM_FIXTURE=" + (home() / "mic.wav").string()});
    }

    ProcessResult tamsel(const std::string& command) const { return runTamsel({"dictation", command}); }

    bool setClipboard(const std::string& text) const {
        return runToSuccess({"wl-copy", text}, {desktop_->environment(), home() / "wl-copy.log", {}});
    }
    // Bounded: a clipboard owner that never writes its data would hold wl-paste for good.
    std::string clipboard() const {
        return runProcess("/usr/bin/timeout", {"10", "wl-paste", "--no-newline"},
                          environmentChanges(desktop_->environment()))
            .output;
    }

    // The app started, with its voice-activity model loaded.
    void launchAppUntilReady() {
        launchApp();
        ASSERT_TRUE(
            waitUntil([&] { return logHas("vad model ready") || ::waitpid(app_, nullptr, WNOHANG) == app_; },
                      90s) &&
            logHas("vad model ready"))
            << readFile(logFile()) << appErrors();
    }

    // The tests' GTK 3 window, its field focused.
    std::unique_ptr<PipedProcess> openGtkField() {
        auto window = std::make_unique<PipedProcess>(
            std::vector<std::string>{"/usr/bin/python3", builtProgram(GTK_TEXT_WINDOW).string()},
            desktop_->environment());
        return window->line(30s) == "ready" ? std::move(window) : nullptr;
    }
};

// The sentence of the microphone's fixture, as the recognizer's script hears it.
std::string spokenSentence() {
    std::string said;
    for (const std::string& word : endtoend::youSpeech.front().words) {
        said += (said.empty() ? "" : " ") + word;
    }
    return said;
}

TEST_P(WaylandCommandTest, TheCommandDictatesWhereTheDesktopGivesAppsNoShortcut) {
    // Before the app: the command says it is not running.
    const ProcessResult early = tamsel("toggle");
    EXPECT_EQ(early.status, 1);
    EXPECT_EQ(early.error, "Tamsel Voice is not running. Open it, then try again.\n");

    if (GetParam() == Compositor::mutter) {
        TAMSEL_REQUIRE_PYTHON_TOOLKITS(atspi);
    }
    // mutter lets no other program set the session's clipboard.
    if (GetParam() == Compositor::sway) {
        ASSERT_TRUE(setClipboard("earlier clipboard"));
    }
    launchAppUntilReady();
    ASSERT_TRUE(waitUntil([&] { return desktop_->busNameOwned(appIdentifier); }, 30s))
        << readFile(logFile()) << appErrors();
    EXPECT_TRUE(logHas("dictation starts with `tamsel dictation toggle` (or `start` and `stop`) bound in the "
                       "desktop's own settings: this "
                       "desktop gives apps no shortcut"))
        << readFile(logFile());
    EXPECT_FALSE(logHas("hotkey installed"));
    if (GetParam() == Compositor::mutter) {
        // GNOME's remote-desktop portal asks its "Allow remote interaction" as the app starts; the
        // dictation is delivered, and stored, once it is answered.
        ASSERT_TRUE(AccessibilityBus::switchOn(desktop_->busAddress()));
        PipedProcess share({"/usr/bin/python3", builtProgram(ATSPI_PRESS).string(), "--tick",
                            "Allow remote interaction", "Share"},
                           desktop_->environment());
        ASSERT_EQ(share.line(60s), "_Share Share") << desktop_->logs();
    }

    // sway's virtual keyboard types the words into the field the app reads before and after.
    const bool typing = GetParam() == Compositor::sway &&
                        missingPythonToolkits({PythonToolkit::gtk3, PythonToolkit::atspi}).empty();
    std::unique_ptr<PipedProcess> window;
    if (typing) {
        ASSERT_TRUE(AccessibilityBus::switchOn(desktop_->busAddress()));
        window = openGtkField();
        ASSERT_TRUE(window) << desktop_->logs();
    }

    const ProcessResult start = tamsel("start");
    EXPECT_EQ(start.status, 0) << start.error;
    EXPECT_TRUE(waitUntil([&] { return indicatorShown(); }, 30s)) << readFile(logFile());
    std::this_thread::sleep_for(1500ms);
    const ProcessResult stop = tamsel("stop");
    EXPECT_EQ(stop.status, 0) << stop.error;
    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 30s))
        << readFile(logFile()) << appErrors();
    EXPECT_EQ(dictations[0].rawText, spokenSentence());
    if (typing) {
        const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
        EXPECT_EQ(waitForFieldText(*window, typed), typed) << readFile(logFile());
        // Typed, not copied: the clipboard is as it was.
        EXPECT_EQ(clipboard(), "earlier clipboard");
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandCommandTest,
                         ::testing::Values(Compositor::sway, Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing

namespace tamsel::testing {
namespace {

// KDE binds the app's shortcuts through its portal: hold to talk, pressed and released on a keyboard (KWin's
// fake input, for headless KWin has none), dictates into the GTK 3 field that has the focus, and the
// earlier clipboard is there afterwards.
class KdeShortcutTest : public WaylandCommandTest {};

TEST_P(KdeShortcutTest, HoldingTheBoundChordDictatesIntoTheFocusedField) {
    TAMSEL_REQUIRE_PYTHON_TOOLKITS(gtk3);
    std::string whyNot;
    const std::unique_ptr<KwinFakeInput> keyboard = KwinFakeInput::connect(*desktop_, whyNot);
    ASSERT_TRUE(keyboard) << whyNot;
    ASSERT_TRUE(setClipboard("earlier clipboard"));
    ASSERT_TRUE(AccessibilityBus::switchOn(desktop_->busAddress()));
    launchAppUntilReady();
    ASSERT_TRUE(
        waitUntil([&] { return logHas("hotkey shortcut hold bound by the desktop to Ctrl+Alt+D"); }, 30s))
        << readFile(logFile()) << desktop_->logs();
    const std::unique_ptr<PipedProcess> window = openGtkField();
    ASSERT_TRUE(window) << desktop_->logs();

    const std::vector<std::uint32_t> chord{KEY_LEFTCTRL, KEY_LEFTALT, KEY_D};
    ASSERT_TRUE(keyboard->press(chord));
    EXPECT_TRUE(waitUntil([&] { return indicatorShown(); }, 30s)) << readFile(logFile());
    // Held while the fixture's sentence is said.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(keyboard->release(chord));
    std::vector<Dictation> dictations;
    ASSERT_TRUE(waitUntil([&] { return !(dictations = storedDictations()).empty(); }, 30s))
        << readFile(logFile()) << appErrors();
    EXPECT_EQ(dictations[0].rawText, spokenSentence());
    const std::string typed = dictations[0].cleanText.value_or(dictations[0].rawText);
    EXPECT_EQ(waitForFieldText(*window, typed), typed) << readFile(logFile());
    // Pasted, not copied: the earlier clipboard comes back.
    EXPECT_TRUE(waitUntil([&] { return clipboard() == "earlier clipboard"; }, 15s)) << clipboard();
}

// The toggle pressed twice a moment apart, on the process's own microphone (a sound server's source that
// has delivered nothing yet): the dictation began and was stopped at once, and the app says it was too
// short, not that the microphone failed.
TEST_P(KdeShortcutTest, TheTogglePressedTwiceAMomentApartIsTooShortToTranscribe) {
    std::string whyNot;
    const std::unique_ptr<KwinFakeInput> keyboard = KwinFakeInput::connect(*desktop_, whyNot);
    ASSERT_TRUE(keyboard) << whyNot;
    const std::unique_ptr<PulseAudioServer> server = PulseAudioServer::start(
        {"load-module module-pipe-source source_name=quiet file=" + (home() / "quiet.pipe").string() +
             " format=float32le rate=16000 channels=1",
         "set-default-source quiet"},
        whyNot);
    if (!server) {
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
    }
    AppOnDesktop::launchApp(TAMSEL_VOICE_E2E, {"PULSE_SERVER=" + server->address(),
                                               "TAMSEL_SYSTEM_FIXTURE=" + (home() / "mic.wav").string()});
    ASSERT_TRUE(waitUntil([&] { return logHas("vad model ready"); }, 90s))
        << readFile(logFile()) << appErrors();
    ASSERT_TRUE(waitUntil(
        [&] { return logHas("hotkey shortcut toggle bound by the desktop to Ctrl+Alt+Space"); }, 30s))
        << readFile(logFile()) << desktop_->logs();

    const std::vector<std::uint32_t> chord{KEY_LEFTCTRL, KEY_LEFTALT, KEY_SPACE};
    ASSERT_TRUE(keyboard->press(chord));
    ASSERT_TRUE(keyboard->release(chord));
    std::this_thread::sleep_for(230ms);
    ASSERT_TRUE(keyboard->press(chord));
    ASSERT_TRUE(keyboard->release(chord));
    // The log keeps its messages as JSON strings, their quotes escaped.
    EXPECT_TRUE(waitUntil(
        [&] {
            return logHas(
                R"(state transcribing(stage: speech) -> failed(\"Too short to transcribe. Talk a moment longer.\"))");
        },
        30s))
        << readFile(logFile());
    EXPECT_FALSE(logHas("capture failed"));
    EXPECT_TRUE(storedDictations().empty());
}

// A KDE portal that answers only well after the app started, as at login: the app starts on the command,
// takes the portal's shortcuts once it answers, and the bound chord then starts a dictation.
TEST_P(KdeShortcutTest, APortalThatAnswersLateBindsTheShortcutsOnceItDoes) {
    std::string whyNot;
    const std::unique_ptr<KwinFakeInput> keyboard = KwinFakeInput::connect(*desktop_, whyNot);
    ASSERT_TRUE(keyboard) << whyNot;
    desktop_->holdPortal(true);
    launchApp();
    ASSERT_TRUE(waitUntil(
        [&] {
            return logHas("dictation starts with `tamsel dictation toggle` (or `start` and `stop`) bound in "
                          "the desktop's own settings");
        },
        90s))
        << readFile(logFile()) << appErrors();
    EXPECT_FALSE(logHas("hotkey installed"));

    desktop_->holdPortal(false);
    ASSERT_TRUE(
        waitUntil([&] { return logHas("hotkey shortcut hold bound by the desktop to Ctrl+Alt+D"); }, 90s))
        << readFile(logFile()) << desktop_->logs();
    EXPECT_TRUE(logHas("the desktop's shortcut portal answered: its shortcuts are asked for"));
    ASSERT_TRUE(waitUntil([&] { return logHas("vad model ready"); }, 90s)) << readFile(logFile());

    const std::vector<std::uint32_t> chord{KEY_LEFTCTRL, KEY_LEFTALT, KEY_D};
    ASSERT_TRUE(keyboard->press(chord));
    EXPECT_TRUE(waitUntil([&] { return indicatorShown(); }, 30s)) << readFile(logFile());
    ASSERT_TRUE(keyboard->release(chord));
}

// Settings reset, the app is a stranger to KDE, whose shortcut daemon keeps the keys for the app as it was
// before: the app says that the desktop bound it no shortcut, never the keys it asked for.
TEST_P(KdeShortcutTest, AfterASettingsResetTheAppSaysThatNoShortcutIsBound) {
    const std::string bound = "hotkey shortcut hold bound by the desktop to Ctrl+Alt+D";
    launchApp();
    ASSERT_TRUE(waitUntil([&] { return logHas(bound); }, 90s)) << readFile(logFile()) << appErrors();
    stopProcess(app_);
    app_ = -1;
    std::filesystem::remove_all(desktop_->home() / "config");

    launchApp();
    ASSERT_TRUE(waitUntil(
        [&] {
            return logHas(
                "dictation starts with `tamsel dictation toggle` only: the desktop bound no shortcut");
        },
        90s))
        << readFile(logFile()) << appErrors();
    EXPECT_TRUE(logHas("hotkey shortcut hold was not bound by the desktop"));
    EXPECT_TRUE(logHas("hotkey shortcut toggle was not bound by the desktop"));
    // Only the first launch was bound.
    const std::string log = readFile(logFile());
    std::size_t boundLines = 0;
    for (std::size_t at = log.find(bound); at != std::string::npos; at = log.find(bound, at + 1)) {
        ++boundLines;
    }
    EXPECT_EQ(boundLines, 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(Desktops, KdeShortcutTest, ::testing::Values(Compositor::kwin),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
