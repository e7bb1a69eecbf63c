/*
 * Tests logging from the call on a Logger to the places an entry ends up: a LogCapture, the
 * store's recent entries and the log file. The logger drops types below the store's minimum, hides
 * arguments that may be private while formatting, and hands the finished entry to the shared
 * LogStore. That store outlives a single test, so the fixture isolates the home folder and
 * restores the configuration afterwards. A last test covers LogRing on its own.
 */
#include "Platform/Log/Logger.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Log/LogRing.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::Date;
using platform::LogCapture;
using platform::LogEntry;
using platform::Logger;
using platform::LogStore;
using platform::LogType;
using platform::log::priv;
using platform::log::pub;
using ::testing::ElementsAre;

// Counts how often the log formats it, to prove a disabled message costs no formatting.
struct Counted {
    // A pointer, so copies of the value made on the way to the formatter still count in the test's
    // own variable.
    int* formats;
};

} // namespace

// A specialization has to be declared in a namespace that encloses fmt, which is why the unnamed
// namespace is closed around it. Parsing the format spec is inherited from the int formatter.
template <> struct fmt::formatter<Counted> : fmt::formatter<int> {
    template <typename Context> auto format(const Counted& counted, Context& context) const {
        // The count goes up before it is printed, so the first formatting yields "1".
        return fmt::formatter<int>::format(++*counted.formats, context);
    }
};

namespace {

// Every test gets its own state folder and the store's configuration back afterwards.
class LoggerTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the configuration is put back while the isolated
    // home is still in place.
    void TearDown() override { LogStore::shared().setConfiguration(saved_); }

    // Declared first and therefore constructed first: the home is isolated before the next member
    // touches the shared store.
    tamsel::testing::IsolatedHome home_;
    LogStore::Configuration saved_ = LogStore::shared().configuration();
    Logger logger_{"com.tamselvoice", "app"};
};

TEST_F(LoggerTest, ArgumentsAreShownOnlyWhenPublicOrScalar) {
    const std::string secret = "dictated words";
    const std::runtime_error failure("disk full");
    struct Case {
        const char* name;
        std::function<void(const Logger&)> log;
        std::string expected;
    };
    // Strings are hidden unless marked public, even literals, while numbers and bools are shown
    // unless marked private. A public 7 with {:>4} gives "   7"; a private value drops its format,
    // so {:>12} adds no padding around <private>.
    const std::vector<Case> cases{
        {"unmarked string", [&](auto& l) { l.notice("got {}", secret); }, "got <private>"},
        {"unmarked literal", [&](auto& l) { l.notice("login item {}", "registered"); },
         "login item <private>"},
        {"public string", [&](auto& l) { l.notice("got {}", pub(secret)); }, "got dictated words"},
        {"public C string", [&](auto& l) { l.error("failed: {}", pub(failure.what())); },
         "failed: disk full"},
        {"private string", [&](auto& l) { l.notice("got {}", priv(secret)); }, "got <private>"},
        {"unmarked number and bool", [&](auto& l) { l.info("{} ms copied={}", 120, true); },
         "120 ms copied=true"},
        {"private number", [&](auto& l) { l.info("peak {}", priv(-42)); }, "peak <private>"},
        {"public keeps its format", [&](auto& l) { l.info("[{:>4}] {:.2f}", pub(7), pub(1.5)); },
         "[   7] 1.50"},
        {"private ignores its format", [&](auto& l) { l.info("[{:>12}]", priv(secret)); }, "[<private>]"},
        {"no arguments", [&](auto& l) { l.fault("launched {{ok}}"); }, "launched {ok}"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so it holds exactly the one message that case logs.
        LogCapture capture;
        c.log(logger_);
        EXPECT_THAT(capture.messages(), ElementsAre(c.expected)) << c.name;
    }
}

TEST_F(LoggerTest, EveryOutputGetsTheRedactedText) {
    LogCapture capture;
    logger_.error("store open failed: {} at {}", pub("locked"), "/home/someone/secret");

    const std::string expected = "store open failed: locked at <private>";
    EXPECT_THAT(capture.messages(), ElementsAre(expected));
    // The recent entries are shared by the whole process and may hold those of earlier tests, so
    // only the last one is compared. The file lies in this test's own home and must hold exactly
    // one.
    EXPECT_EQ(LogStore::shared().recentEntries().back().message, expected);
    auto fromFile = LogStore::shared().entries(Date(), std::nullopt);
    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_EQ(fromFile[0].message, expected);
}

TEST_F(LoggerTest, EntryCarriesWhoWhatAndWhen) {
    LogCapture capture;
    Date before = Date::now();
    Logger("com.ravensk", "LS-EEND Model").fault("stuck");
    Date after = Date::now();

    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].subsystem, "com.ravensk");
    EXPECT_EQ(entries[0].category, "LS-EEND Model");
    EXPECT_EQ(entries[0].type, LogType::fault);
    EXPECT_EQ(entries[0].processID, ::getpid());
    // The bounds are inclusive because all three times can fall on the same clock tick.
    EXPECT_GE(entries[0].date, before);
    EXPECT_LE(entries[0].date, after);
}

TEST_F(LoggerTest, TypesBelowTheMinimumAreNeitherFormattedNorKept) {
    LogCapture capture;
    int formats = 0;
    // The rest of the test relies on info being the minimum, so it stops here if that differs.
    ASSERT_EQ(LogStore::shared().configuration().minimumType, LogType::info);
    EXPECT_FALSE(logger_.isEnabled(LogType::debug));
    EXPECT_TRUE(logger_.isEnabled(LogType::info));
    logger_.debug("value {}", pub(Counted{&formats}));
    EXPECT_EQ(formats, 0);
    EXPECT_TRUE(capture.entries().empty());

    auto configuration = saved_;
    configuration.minimumType = LogType::debug;
    LogStore::shared().setConfiguration(configuration);
    logger_.debug("value {}", pub(Counted{&formats}));
    // One formatting serves every output, however many receive the entry.
    EXPECT_EQ(formats, 1);
    EXPECT_THAT(capture.messages(), ElementsAre("value 1"));
}

TEST_F(LoggerTest, FileGoesToTheBundleStateFolderUnlessSwitchedOff) {
    logger_.notice("first");
    auto file = home_.stateHome() / "com.tamselvoice.app.dev" / "tamsel.log";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(LogStore::shared().file().currentPath(), file);

    auto configuration = saved_;
    // This stops writing only; the file already there is still read below, which is why "first"
    // comes back.
    configuration.writesFile = false;
    LogStore::shared().setConfiguration(configuration);
    logger_.notice("second");

    auto entries = LogStore::shared().entries(Date(), "com.tamselvoice");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "first");
}

TEST(LogRingTest, KeepsTheNewestEntriesInOrder) {
    // With room for three, "d" and "e" push out "a" and "b".
    platform::LogRing ring(3);
    for (const char* message : {"a", "b", "c", "d", "e"})
        ring.append(LogEntry{.message = message});
    std::vector<std::string> messages;
    for (const auto& entry : ring.entries())
        messages.push_back(entry.message);
    EXPECT_THAT(messages, ElementsAre("c", "d", "e"));
}

} // namespace
