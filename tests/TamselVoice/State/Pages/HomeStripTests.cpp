/*
 * Checks the geometry and the texts of a day strip: where hour labels fall, how a time maps to an
 * x position, how tall the stacked meetings make it and how the current time is written. Times
 * come from one fixed Berlin day through stripAt, so results don't depend on the machine's clock
 * or zone. Hour texts do follow the user locale, so the tests that compare clock texts set one
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TamselVoice/State/Pages/HomeStrip.h"
#include "tests/Support/ScopedUserLocale.h"

namespace tamsel::app {
namespace {

const platform::Calendar stripCalendar = *platform::Calendar::inTimeZone("Europe/Berlin");
// 2025-06-10 14:00 in Berlin.
const platform::Date stripNow = *platform::Date::fromStoreText("2025-06-10 12:00:00");

// Gives a time on the fixed day of stripNow; only the hour and minute vary between tests.
platform::Date stripAt(int hour, int minute = 0) {
    return stripCalendar.atTime(stripNow, hour, minute);
}

using Anchor = HomeStrip::HourLabel::Anchor;

// Leaves out the x of a label so that a whole row can be compared by text and anchor; the
// positions are checked separately with a floating-point comparison.
struct StripLabel {
    std::string text;
    Anchor anchor;
    friend bool operator==(const StripLabel&, const StripLabel&) = default;
};

std::vector<StripLabel> stripLabels(platform::Date start, platform::Date end, double width) {
    std::vector<StripLabel> labels;
    for (const HomeStrip::HourLabel& label : HomeStrip::hourLabels(start, end, width)) {
        labels.push_back({HomeStrip::hourText(label.time, stripCalendar), label.anchor});
    }
    return labels;
}

// ICU 72 writes a narrow no-break space between the hour and the day period.
std::string stripHour(const char* hour, const char* period) {
    return std::string(hour) + "\u202F" + period;
}

// The step depends on the room per hour. At 500 points 14 hours give about 36 points each, so two
// hours would be only 71 apart and the step is four; at 700 points two hours are 100 apart and the
// step is two. From six, 8 PM would lie about 47 points from the end label and is dropped, while 7
// PM at 500 points, 71 away, stays.
TEST(HomeStripTest, HourLabelsStepByFourOrTwoHoursAndKeepTheEndLabelClear) {
    // hourText is given no locale, so it has to be set before the labels are made for the AM and
    // PM texts to match.
    const tamsel::testing::ScopedUserLocale locale("en_US");
    struct LabelCase {
        const char* name;
        platform::Date start;
        double width;
        std::vector<StripLabel> labels;
    };
    const std::vector<LabelCase> cases{
        {"500 points",
         stripAt(7),
         500,
         {{stripHour("7", "AM"), Anchor::leading},
          {stripHour("11", "AM"), Anchor::centre},
          {stripHour("3", "PM"), Anchor::centre},
          {stripHour("7", "PM"), Anchor::centre},
          {stripHour("9", "PM"), Anchor::trailing}}},
        {"700 points",
         stripAt(7),
         700,
         {{stripHour("7", "AM"), Anchor::leading},
          {stripHour("9", "AM"), Anchor::centre},
          {stripHour("11", "AM"), Anchor::centre},
          {stripHour("1", "PM"), Anchor::centre},
          {stripHour("3", "PM"), Anchor::centre},
          {stripHour("5", "PM"), Anchor::centre},
          {stripHour("7", "PM"), Anchor::centre},
          {stripHour("9", "PM"), Anchor::trailing}}},
        {"from six at 700 points: no 8 PM, a shortened last step",
         stripAt(6),
         700,
         {{stripHour("6", "AM"), Anchor::leading},
          {stripHour("8", "AM"), Anchor::centre},
          {stripHour("10", "AM"), Anchor::centre},
          {stripHour("12", "PM"), Anchor::centre},
          {stripHour("2", "PM"), Anchor::centre},
          {stripHour("4", "PM"), Anchor::centre},
          {stripHour("6", "PM"), Anchor::centre},
          {stripHour("9", "PM"), Anchor::trailing}}},
    };
    for (const LabelCase& item : cases) {
        EXPECT_EQ(stripLabels(item.start, stripAt(21), item.width), item.labels) << item.name;
    }
    const std::vector<HomeStrip::HourLabel> labels = HomeStrip::hourLabels(stripAt(6), stripAt(21), 700);
    EXPECT_DOUBLE_EQ(labels.back().x, 700);
    // 8 AM is 2 of the 15 hours from 6 AM to 9 PM, so it lies at about 93.3 points.
    EXPECT_DOUBLE_EQ(labels[1].x, 700.0 * 2 / 15);
}

TEST(HomeStripTest, PositionsStayOnTheStripAndTheNowLabelTwentyPointsInside) {
    // 2 PM is 7 of the 14 hours in, which is half of 700.
    EXPECT_DOUBLE_EQ(HomeStrip::position(stripAt(14), stripAt(7), stripAt(21), 700), 350);
    // Before the strip starts: the left edge, so the whole line is dashed.
    const double early = HomeStrip::position(stripAt(6, 30), stripAt(7), stripAt(21), 700);
    EXPECT_DOUBLE_EQ(early, 0);
    EXPECT_DOUBLE_EQ(HomeStrip::nowLabelCentre(early, 700), 20);
    EXPECT_DOUBLE_EQ(HomeStrip::position(stripAt(22), stripAt(7), stripAt(21), 700), 700);
    EXPECT_DOUBLE_EQ(HomeStrip::nowLabelCentre(700, 700), 680);
    // On a strip of 30 points the two 20-point margins cross, as the right one would put the
    // centre at 10; the left margin wins.
    EXPECT_DOUBLE_EQ(HomeStrip::nowLabelCentre(10, 30), 20);
    // A strip that starts and ends at the same time has no length to divide by, and the position
    // is 0.
    EXPECT_DOUBLE_EQ(HomeStrip::position(stripAt(8), stripAt(7), stripAt(7), 700), 0);
}

// The meetings overlap from 9:30 to 10:00, so the second needs a lane of its own. The heights fit
// 44 points plus 52 for each lane: 44 with none, 44 + 52 = 96 for the top of the second lane and
// 44 + 2 * 52 = 148 in all.
TEST(HomeStripTest, HeightGrowsByLaneAndEndedMeetingsAreDimmed) {
    const CalendarMeeting first{"a", "Design", stripAt(9), stripAt(10), {"ana@example.com"}, {}, {}};
    const CalendarMeeting second{"b", "Review", stripAt(9, 30), stripAt(11), {"ben@example.com"}, {}, {}};
    const HomeDay day({first, second}, stripNow, stripCalendar);
    const std::vector<HomeDay::Block> blocks = day.blocks(700);
    ASSERT_EQ(blocks.size(), 2U);
    EXPECT_DOUBLE_EQ(HomeStrip::height(blocks), 148);
    EXPECT_DOUBLE_EQ(HomeStrip::blockTop(blocks[1].lane), 96);
    EXPECT_DOUBLE_EQ(HomeStrip::height({}), 44);

    // A meeting counts as ended at the very moment of its end: at 10:00 the first is dimmed and
    // the second, which runs until 11:00, is not.
    EXPECT_DOUBLE_EQ(HomeStrip::barOpacity(first, stripAt(10)), 0.45);
    EXPECT_DOUBLE_EQ(HomeStrip::barOpacity(second, stripAt(10)), 0.8);
}

TEST(HomeStripTest, TheNowLabelIsTwentyFourHourWhateverTheLocale) {
    // An en_US locale would give 2:30 PM if the text followed it, so this setting is what makes
    // the 24-hour result meaningful.
    const tamsel::testing::ScopedUserLocale locale("en_US");
    EXPECT_EQ(HomeStrip::nowText(stripAt(9, 5), stripCalendar), "09:05");
    EXPECT_EQ(HomeStrip::nowText(stripAt(14, 30), stripCalendar), "14:30");
}

} // namespace
} // namespace tamsel::app
