// The built `tamsel` run as a child process, as a user or an MCP client runs it.
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Core/Store/DatabaseMigrator.h"
#include "Platform/Foundation/Bundle.h"
#include "tamsel/CommandLine.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/FakeDictationApp.h"
#include "tests/Support/FakeNotificationServer.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/KilledProcess.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::cli {
namespace {

namespace fs = std::filesystem;
using Channel = Segment::Channel;
using tamsel::testing::onMarch14;

// The program that `run` starts unless a test names another, such as a copy or a shell.
const fs::path executable = testing::builtProgram(TAMSEL_EXECUTABLE);
// The folder name the command uses under the data home when no Info.json lies beside the program.
// The name of the app's socket in the runtime folder also begins with it.
const std::string developmentFolder = "com.tamselvoice.app.dev";

// One command line and the whole of what it must give. Output and error are compared exactly,
// final newlines included, and the status is 0 unless a case says otherwise.
struct Case {
    std::vector<std::string> arguments;
    std::string output;
    std::string error;
    int status = 0;
};

// Runs the program with a temporary home of its own for each test, so no test sees the user's data
// or another test's. The constructor makes the runtime folder but leaves the data home absent: a
// test that needs a store builds one in `dataDirectory()`, and the others rely on finding nothing
// there.
class CommandLineTests : public ::testing::Test {
protected:
    CommandLineTests() { fs::create_directories(runtime()); }

    fs::path dataHome() const { return home_.path() / "data"; }
    // The runtime folder, where the app holds its one-per-user socket.
    fs::path runtime() const { return home_.path() / "runtime"; }
    fs::path dataDirectory() const { return dataHome() / developmentFolder; }

    // Runs the program to its end and returns its output, error and status. The input is empty
    // unless given, so `mcp` without any ends at once.
    testing::ProcessResult run(const std::vector<std::string>& arguments, const std::string& input = {},
                               const fs::path& program = executable,
                               std::map<std::string, std::optional<std::string>> environment = {}) const {
        // `merge` adds only keys that are not there yet, so a value passed by the test wins over
        // the default here. The notification test replaces XDG_RUNTIME_DIR that way. The locale is
        // fixed because the expected texts hold English dates.
        environment.merge(
            std::map<std::string, std::optional<std::string>>{{"XDG_DATA_HOME", dataHome().string()},
                                                              {"HOME", home_.path().string()},
                                                              {"XDG_RUNTIME_DIR", runtime().string()},
                                                              {"LC_ALL", "en_US.UTF-8"},
                                                              {"LANG", "en_US.UTF-8"}});
        return testing::runProcess(program, arguments, environment, input);
    }

    // Runs the cases in order. The checks are EXPECT and not ASSERT, so one failing case does not
    // hide those after it, and each failure names the command line that caused it.
    void expect(const std::vector<Case>& cases) const {
        for (const Case& each : cases) {
            testing::ProcessResult result = run(each.arguments);
            std::string command;
            for (const std::string& word : each.arguments) {
                command += " " + word;
            }
            EXPECT_EQ(result.output, each.output) << "tamsel" << command;
            EXPECT_EQ(result.error, each.error) << "tamsel" << command;
            EXPECT_EQ(result.status, each.status) << "tamsel" << command;
        }
    }

    tamsel::testing::TemporaryDirectory home_;
};

std::string line(const std::string& text) {
    return text + "\n";
}

TEST(UsageTextTests, DescriptionsStartInTheFortyEighthColumn) {
    std::vector<std::string> lines;
    std::istringstream text(help);
    for (std::string each; std::getline(text, each);) {
        lines.push_back(each);
    }
    // The lines are indexed up to 14 below, so a shorter text has to stop the test here.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_FALSE(help.ends_with("\n"));
    EXPECT_EQ(lines[0], "usage: tamsel <command>");
    EXPECT_EQ(lines[14], "Reads your Tamsel Voice data on this computer. Sends nothing anywhere.");
    for (std::size_t index : {3u, 5u, 7u, 9u}) {
        EXPECT_EQ(lines[index].find_first_not_of(' '), 47u) << lines[index];
    }
    for (const auto& [index, description] :
         {std::pair{6u, "one meeting as markdown, or just that span"},
          std::pair{10u, "toggle, start or stop a dictation in the running app"},
          std::pair{11u, "run the MCP server on stdin and stdout"}, std::pair{12u, "this text"}}) {
        EXPECT_EQ(lines[index].substr(46), std::string(" ") + description) << lines[index];
    }
    EXPECT_EQ(lines[2], "  search <words\u2026> [--after YYYY-MM-DD] [--before YYYY-MM-DD] [--title <text>]");
}

// No store exists here, which shows how far each command line gets. One that is accepted ends with
// status 3 and the "no data" text, while one that is refused ends with status 1 and its own
// message. `--limit +1` passes and so gives 3, and `--limit 0` is refused and gives 1.
TEST_F(CommandLineTests, TheCommandLineIsCheckedBeforeTheStoreIsOpened) {
    // The help text has no newline at its end, so the first one here ends its last line and an
    // empty line follows only if the text supplies it. The data folder is named although it does
    // not exist.
    const std::string helpOutput = help + "\nData: " + dataDirectory().string() + "\n";
    const std::string noData = line("No Tamsel Voice data yet. Open Tamsel Voice first.");
    // The bounds are a separate check from the number's form. A value too large to be held, such
    // as 99999999999999999999, is reported as no whole number, while 201 is reported as out of
    // bounds.
    const std::string limitOutOfBounds = line("--limit needs a whole number from 1 to 200.");
    // Several cases hold two mistakes and fix which is reported. A stray word comes before a bad
    // `--limit` after it, and a malformed `--after` before an unknown option after it. Bounds come
    // late: with `--limit 0 --since 2025-1-5` the day is reported, though the limit stands first.
    // An option given twice counts as unknown the second time.
    std::vector<Case> cases{
        {{}, "", line(help), 1},
        {{"help", "search", "--bogus"}, helpOutput, "", 0},
        {{"-h"}, helpOutput, "", 0},
        {{"--help"}, helpOutput, "", 0},
        {{"Help"}, "", line("Unknown command Help. Run `tamsel help`."), 1},
        {{"search", "-h"}, "", line("Unknown option -h. Run `tamsel help`."), 1},
        {{"search", "budget", "--after"}, "", line("--after needs a value."), 1},
        {{"search"}, "", line("Search needs words to look for."), 1},
        {{"search", "--title", "x"}, "", line("Search needs words to look for."), 1},
        {{"search", "the", "a", "I"}, "", line("Search needs at least one word that isn't a stopword."), 1},
        {{"search", "--after", "bad", "--bogus"}, "", line("--after needs a YYYY-MM-DD day."), 1},
        {{"search", "--title", "-x", "budget"}, "", noData, 3},
        {{"meetings", "--after", "2025-1-5"}, "", line("--after needs a YYYY-MM-DD day."), 1},
        {{"meetings", "--before", "2025-02-30"}, "", line("--before needs a YYYY-MM-DD day."), 1},
        {{"meetings", "--limit", "abc"}, "", line("--limit needs a whole number."), 1},
        {{"meetings", "--limit", "99999999999999999999"}, "", line("--limit needs a whole number."), 1},
        {{"meetings", "--limit", "+-1"}, "", line("--limit needs a whole number."), 1},
        {{"meetings", "stray", "--limit", "abc"},
         "",
         line("Unexpected argument stray. Run `tamsel help`."),
         1},
        {{"meetings", "--after", "2025-01-01", "--after", "2025-01-02"},
         "",
         line("Unknown option --after. Run `tamsel help`."),
         1},
        {{"meetings", "--limit", "0"}, "", limitOutOfBounds, 1},
        {{"meetings", "--limit", "-3"}, "", limitOutOfBounds, 1},
        {{"meetings", "--limit", "201"}, "", limitOutOfBounds, 1},
        {{"meetings", "stray", "--limit", "0"}, "", line("Unexpected argument stray. Run `tamsel help`."), 1},
        {{"meetings", "--limit", "+1"}, "", noData, 3},
        {{"dictations", "is", "it"}, "", line("Search needs at least one word that isn't a stopword."), 1},
        {{"dictations", "--since"}, "", line("--since needs a value."), 1},
        {{"dictations", "words", "--limit", "x"}, "", line("--limit needs a whole number."), 1},
        {{"dictations", "words", "--limit", "-1"}, "", limitOutOfBounds, 1},
        {{"dictations", "--limit", "0", "--since", "2025-1-5"},
         "",
         line("--since needs a YYYY-MM-DD day."),
         1},
        {{"meeting", "a", "b"}, "", line("Meeting takes one id."), 1},
        {{"meeting", "nope"}, "", line("Not a meeting id: nope."), 1},
        {{"meeting", "--from", "1:60"}, "", line("from needs seconds, m:ss, or h:mm:ss."), 1},
        {{"meeting", "--from", "1:00", "--to", "0:59"},
         "",
         line("The range is inverted: from 1:00 is after to 0:59."),
         1},
        {{"meeting", "--to", "5", "a", "b"}, "", line("Meeting takes one id."), 1},
        {{"meeting", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f"}, "", noData, 3},
        {{"mcp", "extra"}, "", line("Unexpected argument extra. Run `tamsel help`."), 1},
        {{"mcp", "--stdio"}, "", line("Unknown option --stdio. Run `tamsel help`."), 1},
        {{"mcp"}, "", "", 0},
        {{"bogus"}, "", line("Unknown command bogus. Run `tamsel help`."), 1},
        {{"dictation"}, "", line("Dictation takes one of toggle, start or stop."), 1},
        {{"dictation", "Toggle"}, "", line("Dictation takes one of toggle, start or stop."), 1},
        {{"dictation", "start", "stop"}, "", line("Dictation takes one of toggle, start or stop."), 1},
    };
    expect(cases);
    // The fixture makes only the runtime folder, so a data home here could only come from one of
    // the commands above, `mcp` included.
    EXPECT_FALSE(fs::exists(dataHome())) << "nothing is created";

    // A day whose midnight the clocks skip is still a day.
    EXPECT_EQ(
        run({"meetings", "--after", "2018-11-04"}, {}, executable, {{"TZ", "America/Sao_Paulo"}}).status, 3);
}

// The app's own end is tested with the desktop back ends; here, what the command says where it is not.
TEST_F(CommandLineTests, DictationWithoutTheAppEndsWithStatusOneAtOnce) {
    std::unique_ptr<testing::PrivateBus> bus;
    TAMSEL_START_OR_SKIP(bus, testing::PrivateBus);
    // The private bus has no app on it, so the command can't reach one that runs in the user's own
    // session.
    for (const std::string command : {"toggle", "start", "stop"}) {
        const testing::ProcessResult result =
            run({"dictation", command}, {}, executable, {{"DBUS_SESSION_BUS_ADDRESS", bus->address()}});
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_EQ(result.output, "") << command;
        EXPECT_EQ(result.error, line("Tamsel Voice is not running. Open it, then try again.")) << command;
    }
    // Here the bus itself can't be reached, which has a message of its own. Only its start is
    // compared, since the text in the parentheses depends on the bus library.
    const testing::ProcessResult noBus = run({"dictation", "toggle"}, {}, executable,
                                             {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}});
    EXPECT_EQ(noBus.status, 1);
    EXPECT_TRUE(noBus.error.starts_with("No session bus to reach Tamsel Voice on. (")) << noBus.error;
}

// An app that is starting holds its socket but is not on the bus yet: the command says it is starting, and
// the app takes it once it is there.
TEST_F(CommandLineTests, DictationWhileTheAppStartsWaitsForIt) {
    std::unique_ptr<testing::PrivateBus> bus;
    TAMSEL_START_OR_SKIP(bus, testing::PrivateBus);
    // The test plays the starting app by listening on its socket. The socket does not block, so
    // `accept` returns at once when nobody has connected and the loop below can give up in time.
    const int claim = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(claim, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket = (runtime() / (developmentFolder + ".instance")).string();
    // The address was zeroed and the copy stops one byte short of the field, so the path always
    // ends in a zero byte. On Linux that leaves room for 107 bytes.
    socket.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(claim, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(claim, 16), 0);

    // `run` returns only when the child has ended, and the child waits for an app that this thread
    // has yet to start, so it needs a thread of its own. The lambda refers to `bus`, which
    // outlives it even if an ASSERT returns early: the future's destructor waits for the call.
    auto command = std::async(std::launch::async, [&] {
        return run({"dictation", "start"}, {}, executable, {{"DBUS_SESSION_BUS_ADDRESS", bus->address()}});
    });
    // The command found no app on the bus once it looks at the socket.
    int looked = -1;
    // Tries every 10 ms for at most 60 seconds, so a command that never looks at the socket fails
    // the test and does not hang it.
    for (auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         looked < 0 && std::chrono::steady_clock::now() < giveUp;) {
        looked = ::accept(claim, nullptr, nullptr);
        if (looked < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_GE(looked, 0);
    ::close(looked);
    std::string whyNot;
    // The app may join the bus only after the connection above. Were it there earlier, the command
    // could find it at once and never say that it is waiting.
    const std::unique_ptr<testing::FakeDictationApp> app =
        testing::FakeDictationApp::start(bus->address(), developmentFolder, whyNot);
    ASSERT_NE(app, nullptr) << whyNot;

    const testing::ProcessResult result = command.get();
    ::close(claim);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(result.error, line("Tamsel Voice is starting; waiting for it to take the command."));
    // The command must arrive exactly once, however long the wait took. The word `start` reaches
    // the app as `Start`.
    EXPECT_EQ(app->commands(), std::vector<std::string>{"Start"});
}

// sway and GNOME run a bound command and throw its words away: where the app is not running, the desktop's
// notification server is told so too, and the command still fails.
TEST_F(CommandLineTests, DictationWithoutTheAppSaysSoInADesktopNotification) {
    std::string whyNot;
    std::unique_ptr<testing::PrivateBus> bus;
    TAMSEL_START_OR_SKIP(bus, testing::PrivateBus);
    const std::unique_ptr<testing::FakeNotificationServer> notifications =
        testing::FakeNotificationServer::start(bus->address(), whyNot);
    ASSERT_NE(notifications, nullptr) << whyNot;
    // This folder holds no app socket and takes the place of the fixture's runtime folder. It is
    // made outside the loop so that both runs share it: they are separate processes, so the second
    // can learn the first notification's number only from something outside itself.
    const testing::TemporaryDirectory runtime;
    // A key pressed twice, or a hold binding's press and release: the second replaces the first.
    for (const char* command : {"toggle", "toggle"}) {
        const testing::ProcessResult result =
            run({"dictation", command}, {}, executable,
                {{"DBUS_SESSION_BUS_ADDRESS", bus->address()}, {"XDG_RUNTIME_DIR", runtime.path().string()}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, line("Tamsel Voice is not running. Open it, then try again."));
    }
    // The last value is the number of the notification to replace. It is 0 in the first run, which
    // replaces none, and 1 in the second, the number the first one was given.
    EXPECT_EQ(notifications->shown(),
              (std::vector<testing::FakeNotificationServer::Shown>{
                  {"Tamsel Voice", "Tamsel Voice is not running.", "Open it, then try again.", 0},
                  {"Tamsel Voice", "Tamsel Voice is not running.", "Open it, then try again.", 1}}));
}

TEST_F(CommandLineTests, ReadCommandsPrintTheLibrarysText) {
    // The expected texts follow from these values: lengths are in seconds, so 1800 prints as
    // 30:00, and a line's offset is in milliseconds, so 95'000 prints as 1:35.
    tamsel::testing::StoreBuilder builder(dataDirectory());
    Meeting older = builder.meeting("Budget review", onMarch14(9 * 3600), 1800);
    builder.say(older, Channel::you, {"the budget is late"});
    builder.say(older, Channel::others, {"review it on friday"}, 95'000);
    Meeting newer = builder.meeting("Roadmap", onMarch14(15 * 3600), 600);
    // 86'400 seconds is one day, so this meeting starts at 09:00 on March 15. It lies outside the
    // March 14 range below and comes first in the list.
    Meeting newest = builder.meeting("Standup", onMarch14(86'400 + 9 * 3600), 60);
    // A dictation stored without an app is listed under "unknown app".
    builder.dictation("send the budget", std::nullopt, onMarch14(10 * 3600));

    const std::string olderLine = "2025-03-14 09:00  Budget review  30:00  " + older.id.uuidString() + "\n";
    const std::string newerLine = "2025-03-14 15:00  Roadmap  10:00  " + newer.id.uuidString() + "\n";
    const std::string newestLine = "2025-03-15 09:00  Standup  1:00  " + newest.id.uuidString() + "\n";
    const std::string olderHeading = "### Budget review\n2025-03-14 at ";
    const std::string olderID = ", meeting " + older.id.uuidString() + "\n\n";
    // The character before AM is a narrow no-break space, not a plain one, and the one before the
    // length is a middle dot.
    const std::string olderMarkdown = "# Budget review\nMarch 14, 2025 at 9:00\u202FAM \u00B7 30:00\n";
    // Both ends of a day range count: `--after` and `--before` on March 14 give the two meetings
    // of that day. Search words may stand on either side of an option. The span from 1:00 to 2:00
    // keeps the line at 1:35 and drops the one at 0:00, and 31:00 is refused because the meeting
    // is 30:00 long.
    expect({
        {{"meetings"}, newestLine + newerLine + olderLine, "", 0},
        {{"meetings", "--limit", "1"}, newestLine, "", 0},
        {{"meetings", "--limit", "+2"}, newestLine + newerLine, "", 0},
        {{"meetings", "--after", "2025-03-14", "--before", "2025-03-14"}, newerLine + olderLine, "", 0},
        {{"meetings", "--before", "2025-03-01"}, "No meetings in that range.\n", "", 0},
        {{"search", "budget", "--after", "2025-01-01", "review"},
         olderHeading + "0:00" + olderID + "You: the budget is late\n\n" + olderHeading + "1:35" + olderID +
             "Others: review it on friday\n",
         "",
         0},
        {{"search", "budget", "--title", "roadmap"}, "No meetings matched.\n", "", 0},
        {{"dictations"}, "2025-03-14 10:00  unknown app\nsend the budget\n", "", 0},
        {{"dictations", "budget", "--since", "2025-03-15"}, "No dictations matched.\n", "", 0},
        {{"dictations", "--since", "2025-03-15"}, "No dictations in that range.\n", "", 0},
        {{"meeting", older.id.uuidString(), "--from", "1:00", "--to", "2:00"},
         olderMarkdown + "Range: 1:00\u20132:00\n\n## Transcript\n\n**Others** (1:35)\nreview it on friday\n",
         "",
         0},
        {{"meeting", older.id.uuidString(), "--from", "31:00"},
         "",
         line("The range starts at 31:00, after the meeting ends at 30:00."),
         1},
    });
    // Without an id the command shows the newest meeting, here the one on March 15.
    testing::ProcessResult newestMeeting = run({"meeting"});
    EXPECT_TRUE(newestMeeting.output.starts_with("# Standup\n")) << newestMeeting.output;

    // A random id is well formed, so it passes the check that refuses `nope` with status 1. The
    // store is then searched, and finding nothing has its own status, 2.
    platform::UUID unknown = platform::UUID::random();
    testing::ProcessResult missing = run({"meeting", unknown.uuidString()});
    EXPECT_EQ(missing.error, line("No meeting has id " + unknown.uuidString() + "."));
    EXPECT_EQ(missing.status, 2);
}

// Output that cannot be written is a failure of its own, not a success.
TEST_F(CommandLineTests, OutputThatCannotBeWrittenEndsWithStatusFour) {
    tamsel::testing::StoreBuilder builder(dataDirectory());
    Meeting planning = builder.meeting("Planning", onMarch14(9 * 3600));
    builder.say(planning, Channel::you, {"the plan is ready"});
    builder.dictation("send the plan", std::nullopt, onMarch14(10 * 3600));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"help"},
                                               {"meetings"},
                                               {"meeting", planning.id.uuidString()},
                                               {"search", "plan"},
                                               {"dictations"}}) {
        // The shell points standard output at a device that is always full.
        std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" > /dev/full", executable.string()};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        const testing::ProcessResult result = run(shell, {}, "/bin/sh");
        EXPECT_EQ(result.error, line("Can't write the output: No space left on device."))
            << arguments.front();
        EXPECT_EQ(result.status, ExitStatus::outputFailed) << arguments.front();
    }
    // The loop compares with the constant, which would still match if its value changed. Callers
    // see the number, so it is fixed here as well.
    EXPECT_EQ(ExitStatus::outputFailed, 4);
}

TEST_F(CommandLineTests, StoresThatCannotBeReadEndWithStatusThree) {
    tamsel::testing::StoreBuilder builder(dataDirectory());
    const std::string table(DatabaseMigrator::bookkeepingTable);
    // The table records the migrations a store has been through. One that this program does not
    // know, `v99`, marks the store as newer than the program.
    builder.store().write([&](Database& database) {
        database.execute("INSERT INTO " + table + " (identifier) VALUES ('v99')");
    });
    expect(
        {{{"meetings"},
          "",
          line("This tamsel is older than your Tamsel Voice data. Use the one installed with Tamsel Voice."),
          3}});

    // Now a migration the program knows is missing from the record, so the store counts as not
    // fully updated. `v99` goes as well, so that the missing `v13` is the only thing left to
    // report.
    builder.store().write([&](Database& database) {
        database.execute("DELETE FROM " + table + " WHERE identifier IN ('v99', 'v13')");
    });
    expect({{{"dictations"}, "", line("Open Tamsel Voice once to finish updating, then try again."), 3}});

    // The temporary stream is closed at the end of the statement, so all 4096 bytes are in the
    // file before the command runs. They are no SQLite header.
    std::ofstream(dataDirectory() / "tamsel.sqlite", std::ios::trunc) << std::string(4096, 'x');
    // SQLite reads newer pages from the log in preference to the main file, so a log left here
    // could still supply good pages and hide the damage.
    fs::remove(dataDirectory() / "tamsel.sqlite-wal");
    fs::remove(dataDirectory() / "tamsel.sqlite-shm");
    testing::ProcessResult damaged = run({"meetings"});
    EXPECT_TRUE(damaged.error.starts_with("Can't read the Tamsel Voice store: ")) << damaged.error;
    EXPECT_EQ(damaged.status, 3);
}

// The tool reads whatever the app left, a log of unsaved frames after a crash included, and
// no command creates, deletes or changes a file of the store.
TEST_F(CommandLineTests, NoCommandChangesTheStoresFilesWhateverStateTheAppLeftThemIn) {
    // Each state gets the same content, so the commands' expected texts hold for all of them.
    const auto fill = [](tamsel::testing::StoreBuilder& app) {
        Meeting planning = app.meeting("Planning", onMarch14(9 * 3600));
        app.say(planning, Channel::you, {"the plan is ready"});
        app.dictation("send the plan", std::nullopt, onMarch14(10 * 3600));
    };
    struct State {
        const char* name;
        // Leaves the store in the data folder; the app when it keeps running.
        std::function<std::unique_ptr<tamsel::testing::StoreBuilder>(const fs::path&)> make;
    };
    const std::vector<State> states{
        {"running",
         [&](const fs::path& folder) {
             // The builder is handed back and kept by the loop, so the store stays open while the
             // commands read it.
             auto app = std::make_unique<tamsel::testing::StoreBuilder>(folder);
             fill(*app);
             return app;
         }},
        {"closed",
         [&](const fs::path& folder) {
             // The builder is destroyed when this function returns, so the store is closed before
             // any command runs.
             tamsel::testing::StoreBuilder app(folder);
             fill(app);
             return std::unique_ptr<tamsel::testing::StoreBuilder>();
         }},
        {"killed",
         [&](const fs::path& folder) {
             // `die` is called while the builder is still in scope. Its destructor never runs, so
             // the store is not closed and its log stays behind.
             tamsel::testing::runUntilKilled([&](const std::function<void()>& die) {
                 tamsel::testing::StoreBuilder app(folder);
                 fill(app);
                 die();
             });
             // Shows that the state is the intended one: with an empty log, this case would test
             // no more than the closed store does.
             EXPECT_GT(fs::file_size(folder / "tamsel.sqlite-wal"), 0u);
             return std::unique_ptr<tamsel::testing::StoreBuilder>();
         }},
    };
    // The call names no meeting, so the server answers with the newest, as `tamsel meeting` does.
    const std::string getMeeting =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_meeting"}})"
        "\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands{
        {{"meetings"}, "  Planning  30:00  "},
        {{"meeting"}, "the plan is ready"},
        {{"search", "plan"}, "You: the plan is ready"},
        {{"dictations"}, "send the plan"},
        {{"mcp"}, "the plan is ready"},
    };
    for (const State& state : states) {
        // Each state starts from an empty data home. The builder of the round before is already
        // gone, since it lives only as long as its round.
        fs::remove_all(dataHome());
        const auto app = state.make(dataDirectory());
        // Taken once the state is made and before the first command. Comparing after each command
        // lets the label name the first one that added, removed or changed a file.
        const auto before = tamsel::testing::folderContents(dataDirectory());
        for (const auto& [arguments, expected] : commands) {
            const std::string label = std::string(state.name) + ": tamsel " + arguments.front();
            const testing::ProcessResult result =
                run(arguments, arguments.front() == "mcp" ? getMeeting : "");
            EXPECT_EQ(result.status, 0) << label << "\n" << result.error;
            EXPECT_NE(result.output.find(expected), std::string::npos) << label << "\n" << result.output;
            EXPECT_EQ(tamsel::testing::folderContents(dataDirectory()), before) << label;
        }
    }
}

// Both copies take their data folder's name from the Info.json beside them. Only the one called
// `tamsel` takes its version from there too, 4.5; under another name the program gives the version
// it was built with.
TEST_F(CommandLineTests, AnInstalledCopyReadsTheAppsFolderAndVersion) {
    const fs::path bin = home_.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(executable, bin / "tamsel");
    fs::copy_file(executable, bin / "tamsel-copy");
    std::ofstream(bin / "Info.json")
        << R"({"CFBundleIdentifier": "com.example.voice", "CFBundleShortVersionString": "4.5"})";

    const std::string initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize"})";
    for (const auto& [name, version] :
         {std::pair{"tamsel", "4.5"}, std::pair{"tamsel-copy", platform::builtShortVersion()}}) {
        testing::ProcessResult shown = run({"help"}, {}, bin / name);
        EXPECT_TRUE(shown.output.ends_with("\nData: " + (dataHome() / "com.example.voice").string() + "\n"))
            << name;
        testing::ProcessResult served = run({"mcp"}, initialize + "\n", bin / name);
        EXPECT_EQ(served.status, 0);
        EXPECT_EQ(nlohmann::json::parse(served.output)["result"]["serverInfo"]["version"], version) << name;
        EXPECT_EQ(run({"--version"}, {}, bin / name).output, std::string(version) + "\n") << name;
    }
}

TEST_F(CommandLineTests, VersionPrintsTheVersionTheProgramWasBuiltAs) {
    // An empty version would make the check below pass on a bare newline.
    ASSERT_FALSE(std::string(platform::builtShortVersion()).empty());
    expect({{{"--version"}, line(platform::builtShortVersion()), "", 0},
            {{"--version", "extra"},
             "",
             line("Unexpected argument extra. Run `tamsel help`."),
             ExitStatus::usage}});
}

// Five lines go in and four answers come out: the notification has no id and gets none. The two
// bad lines are answered with errors and the server goes on. The last request has no newline after
// it and must still be answered before the server ends with status 0.
TEST_F(CommandLineTests, TheServerAnswersLineByLineAndEndsWithItsInput) {
    tamsel::testing::StoreBuilder builder(dataDirectory());
    builder.meeting("Planning", onMarch14(9 * 3600));
    testing::ProcessResult served =
        run({"mcp"}, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
                     "\n[]\n{bad\n"
                     R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_meetings"}})");
    EXPECT_EQ(served.status, 0);
    EXPECT_EQ(served.error, "");
    std::vector<nlohmann::json> answers;
    std::istringstream lines(served.output);
    for (std::string each; std::getline(lines, each);) {
        // Every line of output has to be a whole JSON document by itself; anything else makes
        // `parse` throw and fails the test.
        answers.push_back(nlohmann::json::parse(each));
    }
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["result"], nlohmann::json::object());
    // `[]` is valid JSON but no request, which JSON-RPC numbers -32600. `{bad` is not JSON at all,
    // which is -32700.
    EXPECT_EQ(answers[1]["error"]["code"], -32600);
    EXPECT_EQ(answers[2]["error"]["code"], -32700);
    EXPECT_EQ(answers[3]["result"]["isError"], false);
    EXPECT_TRUE(answers[3]["result"]["content"][0]["text"].get<std::string>().find("  Planning  30:00  ") !=
                std::string::npos);
}

} // namespace
} // namespace tamsel::cli
