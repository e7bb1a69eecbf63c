// Dates written with only the fields a skeleton names.
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Text/DateSkeleton.h"
#include "Platform/Text/UserLocale.h"
#include "tests/Support/ScopedUserLocale.h"

namespace platform {
namespace {

TEST(DateSkeletonTest, AFixedLocaleWritesItsOwnFormWhateverTheUsersLocale) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const Calendar berlin = *Calendar::inTimeZone("Europe/Berlin");
    // 2026-12-17 08:05 UTC, 09:05 in Berlin.
    const Date moment = Date::fromSecondsSince1970(1797465600.0 + 8 * 3600.0 + 5 * 60.0);
    EXPECT_EQ(formattedDate(moment, "HHmm", berlin, "en_GB"), "09:05");
    EXPECT_EQ(formattedDate(moment, "ha", berlin), "9\u202FAM");
}

TEST(DateSkeletonTest, ADayOutsideTheYearsADateHoldsIsWrittenAsGiven) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    EXPECT_EQ(formattedCalendarDay(1, 1, 1, "yMMMMd"), "January 1, 1");
    EXPECT_EQ(formattedCalendarDay(2026, 12, 17, "yMMMMd"), "December 17, 2026");
}

TEST(DateSkeletonTest, ThreadsFormattingAtOnceEachWriteWhatOneThreadAloneWrites) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const Calendar berlin = *Calendar::inTimeZone("Europe/Berlin");
    const Date moment = Date::fromSecondsSince1970(1797465600.0 + 8 * 3600.0 + 5 * 60.0);
    // Skeletons no other test asks for first, so that the threads race for the locales' generators.
    const std::vector<std::pair<std::string, std::string>> asked{
        {"MMMMEEEEd", ""}, {"jmm", ""}, {"EEEE", ""}, {"yMMMd", "de_DE"}, {"Hm", "de_DE"}};
    std::vector<std::vector<std::string>> written(4);
    {
        std::vector<std::jthread> threads;
        for (std::vector<std::string>& texts : written) {
            threads.emplace_back([&] {
                for (int round = 0; round < 20; ++round) {
                    for (const auto& [skeleton, localeIdentifier] : asked) {
                        texts.push_back(localeIdentifier.empty()
                                            ? formattedDate(moment, skeleton, berlin)
                                            : formattedDate(moment, skeleton, berlin, localeIdentifier));
                    }
                }
            });
        }
    }
    const std::vector<std::string> alone{"Thursday, December 17", "9:05\u202FAM", "Thursday", "17. Dez. 2026",
                                         "09:05"};
    for (const std::vector<std::string>& texts : written) {
        ASSERT_EQ(texts.size(), 20 * asked.size());
        for (std::size_t index = 0; index < texts.size(); ++index) {
            EXPECT_EQ(texts[index], alone[index % alone.size()]);
        }
    }
}

} // namespace
} // namespace platform
