/*
 * Checks the text for a meeting's length: whole minutes from its start to its end, or to the
 * passed time when it has no end.
 */
#include <gtest/gtest.h>

#include <optional>

#include "TamselVoice/State/Meetings/MeetingMinutes.h"

namespace tamsel::app {
namespace {

TEST(MeetingMinutesTest, WholeMinutesFromStartToEndOrNow) {
    const platform::Date start = platform::Date::fromSecondsSince1970(1'700'000'000);
    const auto ended = [&](double seconds) {
        return MeetingRow::make(platform::UUID::random(), "Call", "", start, std::nullopt, std::nullopt,
                                start.addingSeconds(seconds), {});
    };
    EXPECT_EQ(meetingMinutes(ended(59), start), "0 min");
    EXPECT_EQ(meetingMinutes(ended(60), start), "1 min");
    EXPECT_EQ(meetingMinutes(ended(3 * 3600), start), "180 min");
    // An end two minutes before the start gives zero, not a negative count.
    EXPECT_EQ(meetingMinutes(ended(-120), start), "0 min");

    const MeetingRow running = MeetingRow::make(platform::UUID::random(), "Call", "", start, std::nullopt,
                                                std::nullopt, std::nullopt, {});
    // 2879 seconds is one short of 48 minutes; the part minute is dropped, not rounded.
    EXPECT_EQ(meetingMinutes(running, start.addingSeconds(47 * 60 + 59)), "47 min");
    EXPECT_EQ(meetingMinutes(running, start.addingSeconds(48 * 60)), "48 min");
}

} // namespace
} // namespace tamsel::app
