// The calendar store the app installs: Evolution Data Server's client libraries in a module opened on the
// first call, and what the store reads as when the module cannot be opened.
#include "Platform/Desktop/EvolutionCalendarModule.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "tests/Support/ScopedEnvironment.h"

namespace platform {
namespace {

bool moduleMapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with("/" + file)) {
            return true;
        }
    }
    return false;
}

// A home with no session bus to reach: the store answers without EDS.
class EvolutionCalendarModuleTests : public ::testing::Test {
protected:
    EvolutionCalendarModuleTests() {
        home.environment().unset("DBUS_SESSION_BUS_ADDRESS");
        home.environment().set("XDG_RUNTIME_DIR", home.home().string());
    }

    tamsel::testing::IsolatedHome home;
    const Date start = Date::fromSecondsSince1970(1'765'929'600);
    const Date end = Date::fromSecondsSince1970(1'765'929'600 + 86'400);
};

TEST_F(EvolutionCalendarModuleTests, TheModuleOpensOnFirstUseAndAnswersAsTheStoreDoes) {
    LogCapture log;
    EvolutionCalendarModule store;

    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::denied);
    EXPECT_TRUE(moduleMapped(EvolutionCalendarModule::moduleFileName));
    EXPECT_FALSE(store.requestFullAccess());
    EXPECT_TRUE(store.calendars().empty());
    EXPECT_TRUE(store.occurrences(start, end, {"personal"}).empty());
    // The store watches for the bus to come; the subscription goes with the module's store.
    EXPECT_NE(store.watch([] {}), nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(EvolutionCalendarModuleTests, AStoreWhoseModuleCannotBeOpenedReadsAsUnreachableAndSaysWhyOnce) {
    LogCapture log;
    EvolutionCalendarModule store("libtamsel_no_such_calendar_module.so");

    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::denied);
    EXPECT_THROW(store.requestFullAccess(), CalendarStoreError);
    EXPECT_TRUE(store.calendars().empty());
    EXPECT_TRUE(store.occurrences(start, end, {"personal"}).empty());
    EXPECT_EQ(store.watch([] {}), nullptr);

    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(entries.front().message.starts_with(
        "calendar store unavailable: libtamsel_no_such_calendar_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace platform
