// Dates written with only the fields a skeleton names.
#include <string>

#include <gtest/gtest.h>

#include "Platform/Text/DateSkeleton.h"
#include "Platform/Text/UserLocale.h"

namespace platform {
namespace {

// Formats in `identifier` for the life of the scope.
class SkeletonLocale {
public:
    explicit SkeletonLocale(std::string_view identifier) : previous_(userLocaleIdentifier()) {
        setUserLocale(identifier);
    }
    ~SkeletonLocale() { setUserLocale(previous_); }
    SkeletonLocale(const SkeletonLocale&) = delete;
    SkeletonLocale& operator=(const SkeletonLocale&) = delete;

private:
    std::string previous_;
};

TEST(DateSkeletonTest, AFixedLocaleWritesItsOwnFormWhateverTheUsersLocale) {
    const SkeletonLocale locale("en_US");
    const Calendar berlin = *Calendar::inTimeZone("Europe/Berlin");
    // 2026-12-17 08:05 UTC, 09:05 in Berlin.
    const Date moment = Date::fromSecondsSince1970(1797465600.0 + 8 * 3600.0 + 5 * 60.0);
    EXPECT_EQ(formattedDate(moment, "HHmm", berlin, "en_GB"), "09:05");
    EXPECT_EQ(formattedDate(moment, "ha", berlin), "9\u202FAM");
}

TEST(DateSkeletonTest, ADayOutsideTheYearsADateHoldsIsWrittenAsGiven) {
    const SkeletonLocale locale("en_US");
    EXPECT_EQ(formattedCalendarDay(1, 1, 1, "yMMMMd"), "January 1, 1");
    EXPECT_EQ(formattedCalendarDay(2026, 12, 17, "yMMMMd"), "December 17, 2026");
}

} // namespace
} // namespace platform
