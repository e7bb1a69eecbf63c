/*
 * Checks which messages a logger sends to the log store and which to the console, and the exact
 * form of a console line. Console output is read from a real file descriptor pointed at a file,
 * while store entries come from a capture. Level, mirroring and default subsystem are
 * process-wide, so the fixture saves them before a test and puts them back afterwards. The closing
 * test depends on that, as it expects the defaults.
 */
#include "Sonqua/Shared/AppLogger.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/LogConsole.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::LogCapture;
using platform::LogStore;
using platform::LogType;
using sonqua::AppLogger;
using sonqua::LogConsole;
using Level = sonqua::LogLevel;

// Points a real file descriptor (stdout or stderr) at a file for the scope, so a test sees
// exactly the bytes the write path produced. Assert only after it is gone: gtest prints to stdout.
class Redirected {
public:
    Redirected(int fd, const std::filesystem::path& file, int flags = O_RDWR | O_CREAT | O_TRUNC)
        : fd_(fd), saved_(::dup(fd)), file_(file) {
        // Flushes all output streams first, so text buffered earlier goes to the old target and
        // not into the file.
        std::fflush(nullptr);
        // With the default flags an existing file is emptied, so a second redirection to the same
        // path starts without the earlier text.
        int target = ::open(file.c_str(), flags | O_CLOEXEC, 0600);
        ::dup2(target, fd);
        ::close(target);
    }
    ~Redirected() {
        // Text still buffered belongs to the file, so it must be flushed before the descriptor is
        // switched back.
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    // Returns everything written since the redirection began, not just what is new since the last
    // call. It reads through a stream of its own, so the write position stays put and it may be
    // called repeatedly while output continues.
    std::string text() const {
        std::fflush(nullptr);
        std::ifstream in(file_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    int fd_;
    // A duplicate of the original descriptor; without it there would be nothing to restore from.
    int saved_;
    std::filesystem::path file_;
};

class AppLoggerTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so savedLog_ already holds the configuration
    // from before these changes. Lowering the store's minimum to debug leaves the filtering under
    // test to AppLogger.
    AppLoggerTest() {
        auto configuration = savedLog_;
        configuration.minimumType = LogType::debug;
        configuration.writesFile = false;
        LogStore::shared().setConfiguration(configuration);
    }
    // Runs even when an ASSERT ends a test early, so a changed level or subsystem does not reach
    // the next test.
    ~AppLoggerTest() override {
        AppLogger::setMinimumLevel(savedMinimum_);
        AppLogger::setMirrorsToConsole(savedMirrors_);
        AppLogger::setDefaultSubsystem(savedSubsystem_);
        LogStore::shared().setConfiguration(savedLog_);
    }

    // What `log` writes to stderr.
    std::string standardError(const std::function<void()>& log) {
        std::string text;
        {
            // The inner scope gives stderr back before the text is returned, so callers can assert
            // on the result at once.
            Redirected stderrToFile(STDERR_FILENO, home_.home() / "stderr");
            log();
            text = stderrToFile.text();
        }
        return text;
    }

    tamsel::testing::IsolatedHome home_;
    LogCapture capture_;
    const Level savedMinimum_ = AppLogger::minimumLevel();
    const bool savedMirrors_ = AppLogger::mirrorsToConsole();
    const std::string savedSubsystem_ = AppLogger::defaultSubsystem();
    const LogStore::Configuration savedLog_ = LogStore::shared().configuration();
};

// The arguments go into the regular expression unescaped, so they must be free of special
// characters such as braces. For "WARN", "ASR" and "one" the pattern matches "[14:03:07.250]
// [WARN] [Sonqua.ASR] one" and its newline.
std::string consolePattern(const std::string& label, const std::string& category,
                           const std::string& message) {
    return R"(\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[)" + label + R"(\] \[Sonqua\.)" + category + R"(\] )" + message +
           "\n";
}

TEST_F(AppLoggerTest, EachLevelHasItsLogTypeAndOnlyWarningsAndWorseReachTheConsole) {
    struct Case {
        // Pointer to the logging method, which lets one loop drive all the levels through the same
        // logger.
        void (AppLogger::*log)(const std::string&) const;
        LogType type;
        std::string label; // empty: no console line
    };
    // Warning and error share LogType::error in the store, so only the console label tells them
    // apart.
    const std::vector<Case> cases{
        {&AppLogger::debug, LogType::debug, ""},      {&AppLogger::info, LogType::info, ""},
        {&AppLogger::notice, LogType::notice, ""},    {&AppLogger::warning, LogType::error, "WARN"},
        {&AppLogger::error, LogType::error, "ERROR"}, {&AppLogger::fault, LogType::fault, "FAULT"},
    };
    AppLogger logger("HFTreeLister");
    for (const Case& c : cases) {
        // A new capture for each case keeps earlier entries out, so exactly one is expected.
        LogCapture capture;
        std::string console = standardError([&] { (logger.*c.log)("listing failed"); });

        auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u) << c.label;
        EXPECT_EQ(entries[0].type, c.type) << c.label;
        EXPECT_EQ(entries[0].subsystem, "com.ravensk");
        EXPECT_EQ(entries[0].category, "HFTreeLister");
        EXPECT_EQ(entries[0].message, "listing failed");
        if (c.label.empty())
            EXPECT_EQ(console, "") << static_cast<int>(c.type);
        else
            EXPECT_TRUE(std::regex_match(
                console, std::regex(consolePattern(c.label, "HFTreeLister", "listing failed"))))
                << console;
    }
}

TEST_F(AppLoggerTest, MinimumLevelDropsMessagesFromBothOutputs) {
    // Warning lies below this minimum and fault above it, so one message is dropped and the other
    // kept.
    AppLogger::setMinimumLevel(Level::error);
    AppLogger logger("VadManager");

    EXPECT_EQ(standardError([&] { logger.warning("dropped"); }), "");
    EXPECT_TRUE(capture_.entries().empty());

    std::string console = standardError([&] { logger.fault("kept"); });
    EXPECT_TRUE(std::regex_match(console, std::regex(consolePattern("FAULT", "VadManager", "kept"))))
        << console;
    ASSERT_EQ(capture_.messages(), std::vector<std::string>{"kept"});
}

TEST_F(AppLoggerTest, WithoutMirroringTheLogIsUnchangedAndTheConsoleSilent) {
    AppLogger::setMirrorsToConsole(false);
    AppLogger logger("ASR");
    EXPECT_EQ(standardError([&] {
                  logger.warning("one");
                  logger.fault("two");
              }),
              "");
    EXPECT_EQ(capture_.messages(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(AppLoggerTest, DefaultSubsystemIsReadWhenALoggerIsMade) {
    // Made before the default changes, this logger keeps the old subsystem even for messages it
    // logs later.
    AppLogger before("ModelRegistry");
    AppLogger::setDefaultSubsystem("com.sonqua.tts");
    AppLogger after("G2P");
    AppLogger explicitSubsystem("com.example", "Store");

    EXPECT_EQ(before.subsystem(), "com.ravensk");
    EXPECT_EQ(before.osLogger().subsystem(), "com.ravensk");
    EXPECT_EQ(after.subsystem(), "com.sonqua.tts");
    EXPECT_EQ(explicitSubsystem.subsystem(), "com.example");
    before.info("a");
    after.info("b");
    auto entries = capture_.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].subsystem, "com.ravensk");
    EXPECT_EQ(entries[1].subsystem, "com.sonqua.tts");
    EXPECT_EQ(entries[1].category, "G2P");
}

TEST_F(AppLoggerTest, CategoryAndMessageAreCarriedUnchanged) {
    // Braces, percent signs and the redaction word are message text, never formatting.
    const std::string message = "chunk {} at 100% %s <private>";
    std::string console = standardError([&] { AppLogger("LS-EEND Model").warning(message); });

    // Compared as plain text because the braces in the message would be read as regex syntax. The
    // time in front varies, so just the end of the line is checked.
    const std::string tail = "] [WARN] [Sonqua.LS-EEND Model] " + message + "\n";
    // Without this guard the unsigned subtraction below would wrap around on a short line.
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
    // The first newline is also the last character, so the message made exactly one line.
    EXPECT_EQ(console.find('\n'), console.size() - 1);
    EXPECT_EQ(capture_.messages(), std::vector<std::string>{message});
    EXPECT_EQ(capture_.entries()[0].category, "LS-EEND Model");
}

TEST_F(AppLoggerTest, ConsoleLineShowsLocalTimeToTheMillisecond) {
    // POSIX gives the offset as the amount added to local time to reach UTC, so -2 turns 12:03 UTC
    // into 14:03.
    home_.environment().set("TZ", "XYZ-2"); // two hours east of UTC, no zone database needed
    ::tzset();
    // 12:03:07.250999 UTC; milliseconds are cut, not rounded.
    auto time = platform::Date::fromMillisecondsSince1970(1'765'022'587'250).addingSeconds(0.000999);
    std::string line = LogConsole::line(Level::warning, "HFTreeLister", "listing failed", time);
    // The C library keeps the zone it last read, so it must read TZ again or the two-hour shift
    // would stay in force.
    home_.environment().unset("TZ");
    ::tzset();
    EXPECT_EQ(line, "[14:03:07.250] [WARN] [Sonqua.HFTreeLister] listing failed\n");
}

TEST_F(AppLoggerTest, AFailedConsoleWriteIsReportedOnStandardOutput) {
    std::string mirrorReport, consoleLine, consoleReport;
    {
        // Stdout stays redirected across both stderr scopes, since the failure reports arrive
        // there.
        Redirected stdoutToFile(STDOUT_FILENO, home_.home() / "stdout");
        {
            // A read-only descriptor in place of stderr: every write fails with EBADF.
            Redirected unwritable(STDERR_FILENO, "/dev/null", O_RDONLY);
            AppLogger("HFTreeLister").error("lost line");
            mirrorReport = stdoutToFile.text();
            LogConsole().write(Level::fault, "VadManager", "lost too");
            // The file still holds the first report, so cutting off that length leaves the second
            // one alone.
            consoleReport = stdoutToFile.text().substr(mirrorReport.size());
        }
        // Stderr is writable again here, so the same kind of call now delivers its line.
        Redirected stderrToFile(STDERR_FILENO, home_.home() / "stderr");
        LogConsole().write(Level::fault, "VadManager", "written");
        consoleLine = stderrToFile.text();
    }
    // A failure is worded differently when the logger mirrors a message than when LogConsole is
    // called directly.
    EXPECT_EQ(mirrorReport, "Failed to write to stderr: Bad file descriptor\n");
    EXPECT_EQ(consoleReport,
              "Fatal: Failed to write to standard error. Underlying error: Bad file descriptor\n");
    EXPECT_TRUE(std::regex_match(consoleLine, std::regex(consolePattern("FAULT", "VadManager", "written"))))
        << consoleLine;
    // The failed console write did not cost the logger its store entry, and the direct LogConsole
    // calls added none.
    EXPECT_EQ(capture_.messages(), std::vector<std::string>{"lost line"});
}

TEST(AppLoggerLevelTest, RawValuesOrderAndDefaults) {
    for (int raw = 0; raw <= 5; ++raw) {
        auto level = Level::fromRawValue(raw);
        ASSERT_TRUE(level.has_value()) << raw;
        EXPECT_EQ(level->rawValue(), raw);
    }
    EXPECT_FALSE(Level::fromRawValue(6).has_value());
    EXPECT_FALSE(Level::fromRawValue(-1).has_value());
    EXPECT_LT(Level(Level::notice), Level::warning);
    EXPECT_GE(Level(Level::fault), Level::error);
    // Raw value 3 is warning, so two of the three elements are equal and the set keeps two.
    std::unordered_set<Level> set{Level::warning, *Level::fromRawValue(3), Level::fault};
    EXPECT_EQ(set.size(), 2u);

    EXPECT_EQ(AppLogger::Configuration{}, (AppLogger::Configuration{Level::debug, true}));
    EXPECT_NE(AppLogger::Configuration{}, (AppLogger::Configuration{Level::debug, false}));
    // These read the live process-wide settings, so they hold only while other tests restore what
    // they change.
    EXPECT_EQ(AppLogger::minimumLevel(), Level::debug);
    EXPECT_TRUE(AppLogger::mirrorsToConsole());
    EXPECT_EQ(AppLogger::defaultSubsystem(), "com.ravensk");
}

} // namespace
