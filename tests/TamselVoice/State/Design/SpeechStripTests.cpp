// The speech strip's bins and bars.
#include "TamselVoice/State/Design/SpeechStrip.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

const platform::Date stripStart = platform::Date::fromSecondsSince1970(1797465600);

// Times are seconds from stripStart and may be negative or run past the strip's end, which the
// clipping test relies on. Leaving out words makes a wordless span.
SpeechSpan spokenSpan(double from, double to, Segment::Channel channel, std::int64_t words = 0) {
    return SpeechSpan{stripStart.addingSeconds(from), stripStart.addingSeconds(to), channel, words};
}

TEST(SpeechStripTest, WithoutNowBinsAreAboutFourPointsWide) {
    SpeechStrip::Chart chart =
        SpeechStrip::chart({}, stripStart, stripStart.addingSeconds(2400), std::nullopt, 400);
    // 2400 seconds over 400 points is 6 seconds a point, so a bin of four points lasts 24 seconds
    // and 100 bins fill the strip. Without a now, nowX is the full width.
    EXPECT_DOUBLE_EQ(chart.unit, 24);
    EXPECT_EQ(chart.binCount, 100);
    EXPECT_DOUBLE_EQ(chart.nowX, 400);
    EXPECT_TRUE(chart.bars.empty());

    chart = SpeechStrip::chart({spokenSpan(48, 60, Segment::Channel::others)}, stripStart,
                               stripStart.addingSeconds(2400), std::nullopt, 400);
    // Seconds 48 to 60 fall in the third bin, which starts at 2 * 4 = 8 points. Silent bins give
    // no bar, so the list holds one entry and not 100.
    ASSERT_EQ(chart.bars.size(), 1U);
    EXPECT_DOUBLE_EQ(chart.bars[0].x, 8);
}

TEST(SpeechStripTest, BarHeightsAndColours) {
    using Channel = Segment::Channel;
    struct Bin {
        const char* what;
        std::vector<SpeechSpan> spans;
        double height;
        bool you;
    };
    // 2400 s over 400 points: 24-second bins.
    for (const Bin& bin : {
             Bin{"a tie goes to you",
                 {spokenSpan(0, 5, Channel::you), spokenSpan(5, 10, Channel::others)},
                 6,
                 true},
             Bin{"a wordless you bar", {spokenSpan(0, 10, Channel::you)}, 6, true},
             Bin{"many words reach the cap", {spokenSpan(0, 24, Channel::you, 80)}, 14, true},
             Bin{"words shared by overlap", {spokenSpan(0, 48, Channel::you, 40)}, 8, true},
             Bin{"a full others bin", {spokenSpan(0, 24, Channel::others)}, 10, false},
             Bin{"the least others bar", {spokenSpan(0, 0.001, Channel::others)}, 3 + 0.001 / 24 * 7, false},
             Bin{"half a second with 2 words", {spokenSpan(0, 0.5, Channel::you, 2)}, 6.1, true},
         }) {
        SpeechStrip::Chart chart =
            SpeechStrip::chart(bin.spans, stripStart, stripStart.addingSeconds(2400), std::nullopt, 400);
        // The assertion stops the test before bars[0] is read from an empty list. A span over two
        // bins gives more bars, but the first is the one compared.
        ASSERT_FALSE(chart.bars.empty()) << bin.what;
        EXPECT_NEAR(chart.bars[0].height, bin.height, 1e-9) << bin.what;
        EXPECT_EQ(chart.bars[0].you, bin.you) << bin.what;
        EXPECT_DOUBLE_EQ(chart.bars[0].x, 0) << bin.what;
    }
}

TEST(SpeechStripTest, SpansOutsideAreIgnoredAndCrossingOnesClipped) {
    using Channel = Segment::Channel;
    // A span that starts exactly at the end, 2400, is outside. The one from -12 to 12 keeps 12
    // seconds in the first bin, and the one from 2390 keeps 10 seconds in the last.
    SpeechStrip::Chart chart =
        SpeechStrip::chart({spokenSpan(-100, -1, Channel::you), spokenSpan(2400, 2500, Channel::you),
                            spokenSpan(-12, 12, Channel::others), spokenSpan(2390, 2500, Channel::others)},
                           stripStart, stripStart.addingSeconds(2400), std::nullopt, 400);
    ASSERT_EQ(chart.bars.size(), 2U);
    EXPECT_DOUBLE_EQ(chart.bars[0].height, 12.0 / 24 * 7 + 3);
    // The last of the 100 bins has index 99 and so starts at 99 * 4 = 396 points.
    EXPECT_DOUBLE_EQ(chart.bars[1].x, 396);
    EXPECT_DOUBLE_EQ(chart.bars[1].height, 10.0 / 24 * 7 + 3);
}

TEST(SpeechStripTest, EdgesOfTimeAndWidth) {
    // No interval: one second, nothing divided by zero.
    SpeechStrip::Chart empty = SpeechStrip::chart({}, stripStart, stripStart, std::nullopt, 400);
    EXPECT_DOUBLE_EQ(empty.unit, 1);
    EXPECT_EQ(empty.binCount, 1);
    // No width, no bins.
    EXPECT_EQ(SpeechStrip::chart({spokenSpan(0, 10, Segment::Channel::you)}, stripStart,
                                 stripStart.addingSeconds(60), std::nullopt, 0)
                  .bars.size(),
              0U);
    // With now the bins are 210 s whatever the width; the marker stays on the strip, its label inside.
    const platform::Date end = stripStart.addingSeconds(3600);
    // 3600 / 210 is about 17.1, rounded up to 18 bins so that the end of the hour is covered. A
    // now one minute before the start is held at 0.
    SpeechStrip::Chart before = SpeechStrip::chart({}, stripStart, end, stripStart.addingSeconds(-60), 400);
    EXPECT_DOUBLE_EQ(before.unit, 210);
    EXPECT_EQ(before.binCount, 18);
    EXPECT_DOUBLE_EQ(before.nowX, 0);
    EXPECT_DOUBLE_EQ(SpeechStrip::nowLabelCentreX(before.nowX, 400), 19);
    SpeechStrip::Chart after = SpeechStrip::chart({}, stripStart, end, end.addingSeconds(60), 400);
    EXPECT_DOUBLE_EQ(after.nowX, 400);
    // The label's centre stays 19 points from either edge, here 400 - 19 = 381.
    EXPECT_DOUBLE_EQ(SpeechStrip::nowLabelCentreX(after.nowX, 400), 381);
    // A strip of 30 points cannot keep 19 on both sides, since 30 - 19 = 11; the left limit wins.
    EXPECT_DOUBLE_EQ(SpeechStrip::nowLabelCentreX(10, 30), 19);
    // 900 of 3600 seconds is a quarter of the strip: 100 of 400 points.
    EXPECT_DOUBLE_EQ(SpeechStrip::chart({}, stripStart, end, stripStart.addingSeconds(900), 400).nowX, 100);
}

} // namespace
} // namespace tamsel::app
