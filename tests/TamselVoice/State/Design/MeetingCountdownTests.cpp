// The relative time of an upcoming or started calendar meeting, and the detail page's back link.
#include "TamselVoice/State/Design/BackLink.h"
#include "TamselVoice/State/Design/MeetingCountdown.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

TEST(MeetingCountdownTest, CountsWholeMinutesAndHoursEitherSideOfTheStart) {
    const platform::Date start = platform::Date::fromSecondsSince1970(1797465600);
    struct Distance {
        // Seconds from now to the start: positive when the meeting is still ahead.
        double ahead;
        const char* text;
    };
    for (const Distance& distance : {
             Distance{0, "Starts now"},
             Distance{30, "Starts now"},
             Distance{-30, "Starts now"},
             Distance{59.9, "Starts now"},
             Distance{60, "Starts in 1 min"},
             Distance{59 * 60, "Starts in 59 min"},
             Distance{60 * 60, "Starts in 1 hr"},
             Distance{61 * 60, "Starts in 1 hr 1 min"},
             Distance{-125 * 60, "Started 2 hr 5 min ago"},
             Distance{26 * 3600, "Starts in 26 hr"},
         }) {
        EXPECT_EQ(meetingCountdown(start, start.addingSeconds(-distance.ahead)), distance.text)
            << distance.ahead;
    }
}

TEST(BackLinkTest, NamesTheListThePageWasOpenedFrom) {
    EXPECT_EQ(backLinkTitle(WindowOrigin::search()), "Search");
    EXPECT_EQ(backLinkTitle(WindowOrigin::section(SidebarSection::dictations)), "Dictations");
    EXPECT_EQ(backLinkTitle(WindowOrigin::section(SidebarSection::home)), "Home");
}

} // namespace
} // namespace tamsel::app
