/*
 * Checks how it is settled whether a calendar is included. CalendarInfo::defaultIncluded gives a
 * default from the title and kind of calendar, and CalendarChoices puts a choice stored in the
 * user defaults above it. The choices share one object under calendars.included, so changing one
 * must leave the rest as they were.
 */
#include "Core/Meetings/Calendar/CalendarChoices.h"
#include "Core/Meetings/Calendar/CalendarInfo.h"

#include "tests/Support/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

// Titles are compared trimmed and without case, and a match turns the calendar off. Being
// subscribed or a birthday calendar does so whatever the title, as the second Work and Family
// show.
TEST(CalendarInfoTests, StoreMadeAndSeasonalCalendarsAreOffByDefault) {
    struct DefaultCase {
        std::string_view name;
        bool subscribed;
        bool birthday;
        bool included;
    };
    const DefaultCase cases[] = {
        {"Work", false, false, true},
        {" Birthdays ", false, false, false},
        {"\tHOLIDAYS\n", false, false, false},
        {"Siri Suggestions", false, false, false},
        {"scheduled reminders", false, false, false},
        // Whole titles only.
        {"US Holidays", false, false, true},
        {"Birthdays & Anniversaries", false, false, true},
        {"Work", true, false, false},
        {"Family", false, true, false},
    };
    for (const DefaultCase& item : cases) {
        EXPECT_EQ(CalendarInfo::defaultIncluded(item.name, item.subscribed, item.birthday), item.included)
            << "name: «" << item.name << "» subscribed " << item.subscribed << " birthday " << item.birthday;
    }
}

// The defaults file lies in a directory of its own, so a test begins without any stored choice.
struct CalendarChoicesTests : ::testing::Test {
    testing::TemporaryDirectory directory;
    platform::UserDefaults defaults{directory.path() / "defaults.json"};
};

TEST_F(CalendarChoicesTests, AnExplicitChoiceWinsOverTheDefaultEitherWay) {
    EXPECT_TRUE(CalendarChoices::included("work", true, defaults));
    EXPECT_FALSE(CalendarChoices::included("work", false, defaults));
    CalendarChoices::setIncluded(false, "work", defaults);
    CalendarChoices::setIncluded(true, "birthdays", defaults);
    EXPECT_FALSE(CalendarChoices::included("work", true, defaults));
    EXPECT_TRUE(CalendarChoices::included("birthdays", false, defaults));
    EXPECT_EQ(*defaults.object("calendars.included"), (nlohmann::json{{"work", false}, {"birthdays", true}}));
}

TEST_F(CalendarChoicesTests, AnythingButTrueOrFalseReadsAsNoChoice) {
    // The defaults passed below are picked to expose a wrong reading: 1 taken as true would turn
    // home on, and "yes" taken as false would turn work off.
    defaults.set("calendars.included", {{"work", "yes"}, {"home", 1}, {"gone", false}});
    EXPECT_TRUE(CalendarChoices::included("work", true, defaults));
    EXPECT_FALSE(CalendarChoices::included("home", false, defaults));
    // Setting one entry replaces that entry alone; those of vanished calendars stay.
    CalendarChoices::setIncluded(true, "work", defaults);
    EXPECT_EQ(*defaults.object("calendars.included"),
              (nlohmann::json{{"work", true}, {"home", 1}, {"gone", false}}));

    // An array in place of the object counts as no choices, and the next choice replaces it with a
    // new object.
    defaults.set("calendars.included", nlohmann::json::array({"work"}));
    EXPECT_TRUE(CalendarChoices::included("work", true, defaults));
    CalendarChoices::setIncluded(false, "work", defaults);
    EXPECT_EQ(*defaults.object("calendars.included"), (nlohmann::json{{"work", false}}));
}

} // namespace
} // namespace tamsel
