// The app as its users start it: the built program on a private X server and session bus, with a data
// folder of its own.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <X11/keysym.h>

#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"
#include "Core/Store/StoreOpenError.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/App/LaunchOptions.h"
#include "TamselVoice/App/SilentCopyWindow.h"
#include "TamselVoice/App/StoreFailureWindow.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TestFiles.h"
#include "tests/TamselVoice/App/FakeStatusNotifierWatcher.h"
#include "tests/TamselVoice/App/FakeSystemServices.h"
#include "tests/TamselVoice/Support/AppProgramTest.h"
#include "tests/TamselVoice/Views/Design/OffscreenWidgets.h"

// Last: Xlib's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tamsel::app::testing {
namespace {

using namespace std::chrono_literals;

// How long the app may take to come up and answer on its buses with every core loaded: with stress-ng on
// all of them beside the suite, a start has taken longer than the usual deadline.
constexpr auto startPatience = 60s;

class TamselVoiceProgramTest : public AppProgramTest {
protected:
    // The colour at the window's centre, 0xRRGGBB.
    unsigned long centrePixel(const ShownWindow& window) {
        return pixel(window.id, window.width / 2, window.height / 2);
    }

    // A store holding one dictation, and a meeting an earlier run left recording.
    platform::UUID storeWithADictationAndAnInterruptedMeeting() {
        tamsel::testing::StoreBuilder builder(dataFolder());
        builder.dictation("hello there", "Hello there.", platform::Date::now());
        const Meeting meeting =
            builder.meeting("Interrupted", platform::Date::now(), std::nullopt, Meeting::State::recording);
        return meeting.id;
    }

    // The hub's request count once no request has come for a second and a half: a preparation ended.
    static std::size_t settledRequestCount(const tamsel::testing::LoopbackHTTPServer& hub) {
        std::size_t count = hub.requestCount();
        while (waitUntil([&] { return hub.requestCount() != count; }, 1500ms)) {
            count = hub.requestCount();
        }
        return count;
    }
};

TEST_F(TamselVoiceProgramTest, AnEmptyDataFolderShowsTheFirstRunWindowInThePageColourAndATermSignalQuits) {
    const pid_t app = launch();
    const std::optional<ShownWindow> firstRun = waitForWindow("Tamsel Voice", 560, 716);
    ASSERT_TRUE(firstRun.has_value());
    // The light appearance's page colour, painted once the window is up.
    EXPECT_TRUE(waitUntil([&] { return centrePixel(*firstRun) == 0xF5F6F4; }, 5s))
        << std::hex << centrePixel(*firstRun);
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440, 900).has_value());
    EXPECT_TRUE(logHas("launched"));

    kill(app, SIGTERM);
    EXPECT_EQ(exitStatus(app), 0);
}

TEST_F(TamselVoiceProgramTest, WithADictationTheMainWindowShowsAndARecordingMeetingIsRepaired) {
    const platform::UUID meetingID = storeWithADictationAndAnInterruptedMeeting();
    launch();
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 1440, 900).has_value());
    EXPECT_FALSE(shownWindow("Tamsel Voice", 560, 716).has_value());
    EXPECT_TRUE(waitUntil([&] {
        const Store store(dataFolder());
        const std::optional<Meeting> meeting = store.meetingRecord(meetingID);
        return meeting && meeting->state != Meeting::State::recording;
    }));
}

// Connecting to the accessibility trees waits for the first frame, where it would start the session's
// accessibility bus beside it; it still switches the session's accessibility on, so that the applications
// show their fields by the first dictation.
TEST_F(TamselVoiceProgramTest, AfterTheMainWindowTheSessionsAccessibilityIsSwitchedOn) {
    std::unique_ptr<tamsel::testing::AccessibilityBus> accessibility;
    TAMSEL_START_OR_SKIP(accessibility, tamsel::testing::AccessibilityBus, busAddress(),
                         home() / "accessibility.log");
    ASSERT_FALSE(tamsel::testing::AccessibilityBus::switchedOn(busAddress()));
    storeWithADictationAndAnInterruptedMeeting();
    launch();
    ASSERT_TRUE(waitForWindow("Tamsel Voice", 1440, 900).has_value()) << appErrors();
    EXPECT_TRUE(waitUntil([&] { return tamsel::testing::AccessibilityBus::switchedOn(busAddress()); }))
        << appErrors();
}

// A quit while the accessibility thread still waits on the accessibility bus, here for a launcher still
// starting up to switch the session's accessibility on: that work, and its log line, end before the
// program does, which ends with the quit's status.
TEST_F(TamselVoiceProgramTest, AQuitDuringAnAccessibilityReadEndsWithTheQuitsStatus) {
    tamsel::testing::PipedProcess accessibilityBus({"/usr/bin/python3", SLOW_ACCESSIBILITY_BUS, "0.6"},
                                                   {"DBUS_SESSION_BUS_ADDRESS=" + busAddress()});
    ASSERT_EQ(accessibilityBus.line(10s), "ready");
    storeWithADictationAndAnInterruptedMeeting();
    const pid_t app = launch();
    ASSERT_EQ(accessibilityBus.line(startPatience), "switching") << appErrors();
    kill(app, SIGTERM);
    EXPECT_EQ(exitStatus(app), 0) << appErrors();
    EXPECT_EQ(accessibilityBus.line(10s), "switched");
}

TEST_F(TamselVoiceProgramTest, ALoginItemLaunchShowsNoWindowButItsTrayItem) {
    // The fake's thread runs an event loop, which needs the test's application.
    ensureOffscreenApplication();
    const std::unique_ptr<FakeStatusNotifierWatcher> watcher = FakeStatusNotifierWatcher::start(busAddress());
    ASSERT_NE(watcher, nullptr);
    storeWithADictationAndAnInterruptedMeeting();
    launchAsLoginItem();
    EXPECT_TRUE(waitUntil([&] { return !watcher->registeredItems().empty(); })) << appErrors();
    EXPECT_TRUE(logHas("launch keyAEPropData lgit"));
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440, 900).has_value());
    EXPECT_FALSE(shownWindow("Tamsel Voice", 560, 716).has_value());
}

TEST_F(TamselVoiceProgramTest, TheTrayMenuHoldsItsNineEntriesAndTheFiveNewestDictationsAndQuits) {
    ensureOffscreenApplication();
    const std::unique_ptr<FakeStatusNotifierWatcher> watcher = FakeStatusNotifierWatcher::start(busAddress());
    ASSERT_NE(watcher, nullptr);
    const std::string sixtyOne = "The quarterly numbers look better than we had expected in May";
    ASSERT_EQ(sixtyOne.size(), 61U);
    {
        tamsel::testing::StoreBuilder builder(dataFolder());
        const double now = platform::Date::now().secondsSince1970();
        for (int age = 7; age >= 2; --age) {
            builder.dictation("raw " + std::to_string(age), "Dictation " + std::to_string(age) + ".",
                              platform::Date::fromSecondsSince1970(now - age * 60));
        }
        builder.dictation("raw newest", sixtyOne, platform::Date::fromSecondsSince1970(now - 60));
    }
    const pid_t app = launchAsLoginItem();
    ASSERT_TRUE(waitUntil([&] { return !watcher->registeredItems().empty(); }, startPatience)) << appErrors();
    const std::string item = watcher->registeredItems().front();

    using Entry = FakeStatusNotifierWatcher::MenuEntry;
    std::optional<std::vector<Entry>> menu;
    ASSERT_TRUE(
        waitUntil([&] { return (menu = watcher->showMenu(item)) && menu->size() == 9; }, startPatience))
        << item << "\n"
        << appErrors();
    struct Expected {
        std::string label;
        std::string type;
        bool enabled;
        std::vector<std::vector<std::string>> shortcut;
    };
    const std::vector<Expected> expected = {
        {"Start meeting", "standard", true, {}},
        {"Recent dictations", "standard", true, {}},
        {"", "separator", true, {}},
        {"Open Tamsel Voice", "standard", true, {{"Control", "O"}}},
        {"Check for Updates…", "standard", false, {}},
        {"", "separator", true, {}},
        {"Report a problem…", "standard", true, {}},
        {"Settings…", "standard", true, {{"Control", ","}}},
        {"Quit Tamsel Voice", "standard", true, {{"Control", "Q"}}},
    };
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const Entry& entry = menu->at(index);
        EXPECT_EQ(entry.type, expected[index].type) << index;
        if (entry.type != "separator") {
            EXPECT_EQ(entry.label, expected[index].label) << index;
            EXPECT_EQ(entry.enabled, expected[index].enabled) << index;
            EXPECT_EQ(entry.shortcut, expected[index].shortcut) << index;
        }
    }
    EXPECT_EQ(menu->at(1).childrenDisplay, "submenu");

    const std::optional<std::vector<Entry>> recents = watcher->showMenu(item, menu->at(1).id);
    ASSERT_TRUE(recents.has_value());
    std::vector<std::string> titles;
    for (const Entry& entry : *recents) {
        titles.push_back(entry.label);
    }
    EXPECT_EQ(titles, (std::vector<std::string>{sixtyOne.substr(0, 60) + "…", "Dictation 2.", "Dictation 3.",
                                                "Dictation 4.", "Dictation 5."}));

    // Its Quit goes through the app's own quit handling, which ends it cleanly.
    EXPECT_TRUE(watcher->click(item, menu->at(8).id));
    EXPECT_EQ(exitStatus(app), 0);
}

TEST_F(TamselVoiceProgramTest, ARecentDictationChosenInTheTrayIsPastedIntoTheWindowThatWasInFront) {
    ensureOffscreenApplication();
    const std::unique_ptr<FakeStatusNotifierWatcher> watcher = FakeStatusNotifierWatcher::start(busAddress());
    ASSERT_NE(watcher, nullptr);
    tamsel::testing::StoreBuilder(dataFolder())
        .dictation("two lines of text", "Two lines\nof text.", platform::Date::now());
    launchAsLoginItem();
    ASSERT_TRUE(waitUntil([&] { return !watcher->registeredItems().empty(); })) << appErrors();
    const std::string item = watcher->registeredItems().front();

    tamsel::testing::PipedProcess window(
        {(platform::executablePath().parent_path() / TEXT_FIELD_WINDOW).string(), "--class", "Notes",
         "--multiline"},
        {"QT_QPA_PLATFORM=xcb"});
    ASSERT_EQ(window.line(30s), "ready");
    // Opening the menu remembers the window in front; the entry pastes into it, line feed and all.
    const std::optional<std::vector<FakeStatusNotifierWatcher::MenuEntry>> menu = watcher->showMenu(item);
    ASSERT_TRUE(menu && menu->size() == 9);
    const std::optional<std::vector<FakeStatusNotifierWatcher::MenuEntry>> recents =
        watcher->showMenu(item, menu->at(1).id);
    ASSERT_TRUE(recents && recents->size() == 1);
    EXPECT_EQ(recents->front().label, "Two lines of text.");
    ASSERT_TRUE(watcher->click(item, recents->front().id));
    std::string line;
    do {
        line = window.line(10s);
    } while (!line.empty() && line != R"(text: "Two lines\nof text.")");
    EXPECT_EQ(line, R"(text: "Two lines\nof text.")") << appErrors();
}

TEST_F(TamselVoiceProgramTest, AfterTheSpeechEngineFailedANetworkChangeAndAWakeEachPrepareItAgain) {
    ensureOffscreenApplication();
    // The system bus the app is given.
    std::unique_ptr<tamsel::testing::PrivateBus> systemBus;
    TAMSEL_START_OR_SKIP(systemBus, tamsel::testing::PrivateBus);
    const std::unique_ptr<FakeSystemServices> system = FakeSystemServices::start(systemBus->address());
    ASSERT_NE(system, nullptr);
    // A model hub that is down: every preparation fails after asking it.
    tamsel::testing::LoopbackHTTPServer hub(
        [](const tamsel::testing::LoopbackRequest&, tamsel::testing::LoopbackConnection& connection) {
            tamsel::testing::LoopbackHTTPServer::respond(connection, 503, "down");
        });
    storeWithADictationAndAnInterruptedMeeting();
    launchAsLoginItem({"DBUS_SYSTEM_BUS_ADDRESS=" + systemBus->address(), "REGISTRY_URL=" + hub.baseURL()});
    // The network monitor read NetworkManager's state on the bus it was given, and the first preparation
    // failed, which armed the retry.
    ASSERT_TRUE(waitUntil([&] { return system->stateReads() >= 1; }, startPatience)) << appErrors();
    ASSERT_TRUE(waitUntil([&] { return logHas("speech engine failed: "); }, startPatience)) << appErrors();
    // Once the hub hears nothing more, each signal brings a new round of requests.
    std::size_t before = settledRequestCount(hub);
    ASSERT_GT(before, 0U);
    ASSERT_TRUE(system->changeNetworkState(70));
    EXPECT_TRUE(waitUntil([&] { return hub.requestCount() > before; }, 10s));
    before = settledRequestCount(hub);
    ASSERT_TRUE(system->prepareForSleep(false));
    EXPECT_TRUE(waitUntil([&] { return hub.requestCount() > before; }, 10s));
}

TEST_F(TamselVoiceProgramTest, ALoginItemLaunchOnAnEmptyStoreStillShowsTheFirstRun) {
    launchAsLoginItem();
    EXPECT_TRUE(waitForWindow("Tamsel Voice", 560, 716).has_value());
}

TEST_F(TamselVoiceProgramTest, AStoreThatIsNoDatabaseIsShownInAWindowLeftAsItIsAndEndsWithStatusOne) {
    const std::string foreign(4096, 'x');
    tamsel::testing::writeFile(dataFolder() / "tamsel.sqlite", foreign);
    const pid_t app = launch();
    const std::optional<ShownWindow> failure = waitForWindow(StoreFailureWindow::title);
    ASSERT_TRUE(failure.has_value()) << appErrors();
    EXPECT_TRUE(logHas("store open failed: ")) << tamsel::testing::readFile(logFile());
    EXPECT_FALSE(logHas("launched"));

    focus(failure->id);
    type(XK_Return);
    EXPECT_EQ(exitStatus(app), 1);
    EXPECT_EQ(tamsel::testing::readFile(dataFolder() / "tamsel.sqlite"), foreign);
}

// Launch after launch, as a user trying again would: the window is there each time, and a term signal
// ends the program at once with status 1, leaving no running copy behind for the next launch.
TEST_F(TamselVoiceProgramTest, EachLaunchOnADamagedStoreShowsItsWindowAndATermSignalEndsItWithStatusOne) {
    tamsel::testing::writeFile(dataFolder() / "tamsel.sqlite", std::string(4096, 'x'));
    for (int attempt = 1; attempt <= 10; ++attempt) {
        SCOPED_TRACE(attempt);
        const pid_t app = launch();
        ASSERT_TRUE(waitForWindow(StoreFailureWindow::title).has_value()) << appErrors();
        kill(app, SIGTERM);
        ASSERT_EQ(exitStatus(app), 1);
        ASSERT_FALSE(shownWindow(StoreFailureWindow::title).has_value());
    }
    // What the window advises: with the file moved aside, the next launch starts on an empty store.
    std::filesystem::rename(dataFolder() / "tamsel.sqlite", home() / "tamsel.sqlite");
    launch();
    EXPECT_TRUE(waitForWindow("Tamsel Voice", 560, 716).has_value()) << appErrors();
}

TEST(StoreFailureWindowTests, SaysWhatIsWrongAndWhereTheFileIsAsPlainText) {
    ensureOffscreenApplication();
    const std::unique_ptr<QMessageBox> window = StoreFailureWindow::make(
        "The Tamsel Voice data file is damaged <b>or</b> is not a Tamsel Voice data file.",
        "/home/ann/.local/share/com.tamselvoice.app/tamsel.sqlite", StoreOpenError::damaged);
    EXPECT_EQ(window->windowTitle(), "Tamsel Voice can't open its data");
    EXPECT_EQ(window->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->text(),
              "The Tamsel Voice data file is damaged <b>or</b> is not a Tamsel Voice data file.");
    EXPECT_EQ(window->informativeText().toStdString(),
              StoreFailureWindow::details("/home/ann/.local/share/com.tamselvoice.app/tamsel.sqlite",
                                          StoreOpenError::damaged));
    EXPECT_EQ(window->standardButtons(), QMessageBox::Close);
}

// Below the reason: where the file is, and the next step that fits the refusal.
TEST(StoreFailureWindowTests, SaysWhatToDoNextForEachRefusal) {
    const std::filesystem::path file = "/home/ann/.local/share/com.tamselvoice.app/tamsel.sqlite";
    const std::string where =
        "The data file is /home/ann/.local/share/com.tamselvoice.app/tamsel.sqlite\nIt was left as it is.";
    struct Case {
        std::optional<StoreOpenError::Case> refusal;
        std::string details;
    };
    for (const Case& each : {
             Case{StoreOpenError::damaged,
                  where + " To start over with an empty store, move it, with tamsel.sqlite-wal and "
                          "tamsel.sqlite-shm if they are there, to another folder, then open Tamsel Voice "
                          "again."},
             Case{StoreOpenError::readOnly, where + " Make sure you may write to its folder and its disk is "
                                                    "not full, then open Tamsel Voice again."},
             // Its reason already says what to do.
             Case{StoreOpenError::newerThanApp, where},
             Case{std::nullopt, where + " Check that its disk is connected and has free space, then open "
                                        "Tamsel Voice again."},
         }) {
        EXPECT_EQ(StoreFailureWindow::details(file, each.refusal), each.details);
    }
}

TEST_F(TamselVoiceProgramTest, ASecondLaunchEndsAtOnceAndTheFirstShowsItsMainWindow) {
    storeWithADictationAndAnInterruptedMeeting();
    launchAsLoginItem();
    ASSERT_TRUE(waitUntil([&] { return logHas("launched"); }));
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(runtime() / "com.tamselvoice.app.dev.instance"); }));
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440, 900).has_value());

    const pid_t second = launch();
    EXPECT_EQ(exitStatus(second), 0);
    EXPECT_TRUE(waitForWindow("Tamsel Voice", 1440, 900).has_value());
}

// A copy that holds the app but is stopped reads no request: a launch beside it waits its patience, then
// names it and says how to end it, and ends with status 1 once the user closes the window.
TEST_F(TamselVoiceProgramTest, ALaunchBesideAStoppedCopyNamesItAndEndsWithStatusOne) {
    storeWithADictationAndAnInterruptedMeeting();
    const pid_t first = launchAsLoginItem();
    ASSERT_TRUE(waitUntil([&] { return logHas("launched"); }, startPatience)) << appErrors();
    ASSERT_EQ(kill(first, SIGSTOP), 0);
    const pid_t second = launch();
    // The launch's own start and its patience, with every core loaded.
    std::optional<ShownWindow> silent;
    waitUntil([&] { return (silent = shownWindow(SilentCopyWindow::title)).has_value(); }, startPatience);
    kill(first, SIGCONT);
    ASSERT_TRUE(silent.has_value()) << appErrors();
    EXPECT_NE(appErrors().find(SilentCopyWindow::reason(first)), std::string::npos) << appErrors();
    EXPECT_NE(appErrors().find("kill -KILL " + std::to_string(first)), std::string::npos);
    focus(silent->id);
    type(XK_Return);
    EXPECT_EQ(exitStatus(second), 1);
}

// While the store's failure window is open, opening the app again brings that window forward.
TEST_F(TamselVoiceProgramTest, ALaunchWhileTheStoreFailureWindowIsOpenHandsOverToIt) {
    tamsel::testing::writeFile(dataFolder() / "tamsel.sqlite", std::string(4096, 'x'));
    const pid_t first = launch();
    ASSERT_TRUE(waitForWindow(StoreFailureWindow::title).has_value()) << appErrors();
    const pid_t second = launch();
    EXPECT_EQ(exitStatus(second, startPatience), 0) << appErrors();
    EXPECT_FALSE(shownWindow(SilentCopyWindow::title).has_value());
    kill(first, SIGTERM);
    EXPECT_EQ(exitStatus(first), 1);
}

// Two launches in the same instant on a new home, as an autostart beside a click makes them: one copy
// runs, the other hands over to it and ends, and neither meets the other's half-made store.
TEST_F(TamselVoiceProgramTest, TwoLaunchesInTheSameInstantLeaveOneCopyOnAWholeStore) {
    constexpr int rounds = 10;
    int bothRunning = 0;
    int storeFailures = 0;
    const auto launchedCount = [&] {
        std::string log;
        try {
            log = tamsel::testing::readFile(logFile());
        } catch (const std::exception&) {
            return 0;
        }
        int count = 0;
        for (std::size_t at = log.find("\"message\":\"launched"); at != std::string::npos;
             at = log.find("\"message\":\"launched", at + 1)) {
            ++count;
        }
        return count;
    };
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(dataFolder());
        std::filesystem::remove(logFile());
        const pid_t first = launch();
        const pid_t second = launch();
        std::optional<int> firstEnded;
        std::optional<int> secondEnded;
        // Either one copy hands over and ends, or both come up (or one fails on the store).
        ASSERT_TRUE(waitUntil(
            [&] {
                firstEnded = firstEnded ? firstEnded : exitStatus(first, 0ms);
                secondEnded = secondEnded ? secondEnded : exitStatus(second, 0ms);
                return firstEnded || secondEnded || launchedCount() == 2 || logHas("store open failed");
            },
            startPatience))
            << appErrors();
        // The copy that stays finishes its launch (or fails on the store).
        ASSERT_TRUE(
            waitUntil([&] { return launchedCount() >= 1 || logHas("store open failed"); }, startPatience))
            << appErrors();
        if (logHas("store open failed")) {
            ++storeFailures;
        }
        const bool handedOver = (firstEnded && *firstEnded == 0) || (secondEnded && *secondEnded == 0);
        if (!handedOver || launchedCount() == 2) {
            ++bothRunning;
        }
        for (const pid_t copy : {first, second}) {
            if ((copy == first && !firstEnded) || (copy == second && !secondEnded)) {
                kill(copy, SIGTERM);
                exitStatus(copy);
            }
        }
    }
    EXPECT_EQ(bothRunning, 0) << "of " << rounds;
    EXPECT_EQ(storeFailures, 0) << "of " << rounds;
}

TEST_F(TamselVoiceProgramTest, ItsWindowsHaveTheClassItsDesktopEntryNames) {
    // The entry the build configured for installing, beside the app's program.
    const std::string entry = tamsel::testing::readFile(
        (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).parent_path() / "install" /
        (std::string(platform::desktopApplicationId()) + ".desktop"));
    const std::string key = "\nStartupWMClass=";
    const std::size_t start = entry.find(key);
    ASSERT_NE(start, std::string::npos) << entry;
    const std::string named =
        entry.substr(start + key.size(), entry.find('\n', start + 1) - start - key.size());

    launch();
    const std::optional<ShownWindow> firstRun = waitForWindow("Tamsel Voice", 560, 716);
    ASSERT_TRUE(firstRun.has_value());
    XClassHint hint{};
    ASSERT_NE(XGetClassHint(display(), firstRun->id, &hint), 0);
    const std::string windowClass = hint.res_class != nullptr ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(windowClass, named);
}

TEST_F(TamselVoiceProgramTest, HelpAndAnUnknownArgumentAnswerWithoutStartingTheApp) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output;
        std::string error;
    };
    for (const Case& each : {
             Case{{"--help"}, 0, LaunchOptions::usageText, ""},
             Case{{"--hepl"}, 2, "", "TamselVoice: unknown argument --hepl\n" + LaunchOptions::usageText},
         }) {
        const pid_t app = launch({}, each.arguments);
        // A copy that started would keep running: nothing more to ask it then.
        ASSERT_EQ(exitStatus(app), each.status) << each.arguments.front();
        const tamsel::testing::ProcessResult answered = run(each.arguments);
        EXPECT_EQ(answered.status, each.status) << each.arguments.front();
        EXPECT_EQ(answered.output, each.output) << each.arguments.front();
        EXPECT_EQ(answered.error, each.error) << each.arguments.front();
    }
    // Nothing started: no window, not even a log.
    EXPECT_FALSE(shownWindow("Tamsel Voice", 560, 716).has_value());
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(TamselVoiceProgramTest, VersionWhileACopyRunsPrintsTheVersionWithoutHandingOver) {
    storeWithADictationAndAnInterruptedMeeting();
    launchAsLoginItem();
    ASSERT_TRUE(waitUntil([&] { return logHas("launched"); }));
    ASSERT_TRUE(
        waitUntil([&] { return std::filesystem::exists(runtime() / "com.tamselvoice.app.dev.instance"); }));

    const tamsel::testing::ProcessResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("Tamsel Voice ") + platform::builtShortVersion() + " (" +
                                  platform::builtBuildVersion() + ")\n");
    EXPECT_EQ(version.error, "");
    // A reopen would have brought up the main window by the time a launch without arguments ends.
    const pid_t second = launch({}, {"--version"});
    EXPECT_EQ(exitStatus(second), 0);
    EXPECT_FALSE(shownWindow("Tamsel Voice", 1440, 900).has_value());
}

} // namespace
} // namespace tamsel::app::testing
