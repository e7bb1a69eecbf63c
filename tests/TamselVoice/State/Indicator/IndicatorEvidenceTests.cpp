/*
 * Pins the exact text that IndicatorEvidence renders, line by line, and the small formatters its
 * lines are built from. The first two tests render a whole record, without and with a pill
 * snapshot, and the others feed single ages, marks, events, numbers and transforms to the static
 * helpers. Ages are measured against the fixed evidenceMainAt, so no real clock is read. A change
 * to spacing, a limit or rounding shows up here as a changed string.
 */
#include "TamselVoice/State/Indicator/IndicatorEvidence.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;
using Evidence = IndicatorEvidence;

const platform::Clock::TimePoint evidenceMainAt{3600s};

std::vector<std::string> evidenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The record both rendering tests start from: the producer's mark and return time are set, while
// the app's marks, appAfter and the pill stay empty.
IndicatorEvidence baseEvidence() {
    IndicatorEvidence evidence;
    // 1,765,000,000 s since 1970 leaves 20,800 s in the day, which is 05:46:40, and the extra 123
    // ms give the .123 in the header.
    evidence.wall = platform::Date::fromMillisecondsSince1970(1'765'000'000'000 + 123);
    evidence.mainAt = evidenceMainAt;
    // 1,200.7 ms before main prints as -1200: the part of a millisecond is cut off, not rounded.
    evidence.producer.record(DictationState::Listening{-30, false}, 41,
                             evidenceMainAt - std::chrono::microseconds(1'200'700));
    evidence.subscribers = 0;
    evidence.producerReturnedAt = evidenceMainAt + 2ms + 900us;
    return evidence;
}

TEST(IndicatorEvidenceTests, WithoutASnapshotTheTextHasFourLines) {
    const IndicatorEvidence evidence = baseEvidence();
    EXPECT_EQ(evidence.rendered(),
              "Indicator v1 UTC=05:46:40.123 main>producerRet>appAfter ms@main ret=+2 subs=0 "
              "appAfter=L\n"
              "producer: latest=#41 listening -1200 listen=#41 listening -1200 done=-\n"
              "app: latest=- listen=- done=-\n"
              "pill: unavailable");
}

TEST(IndicatorEvidenceTests, WithASnapshotTheTextHasTwelveLinesNoneEndingInASpace) {
    IndicatorEvidence evidence = baseEvidence();
    evidence.appAfter = 41;
    PillSnapshot pill;
    pill.at = evidenceMainAt + 400us;
    // Without a sequence number the mark prints L, and it fills latest but not listen, as the
    // expected pill marks line shows.
    pill.marks.record(DictationState::Listening{-30, false}, std::nullopt, evidenceMainAt - 1200ms);
    pill.life.appeared = PillLifecycle::Event{7, evidenceMainAt - 5230ms};
    pill.life.appearedKind = PillRow::Kind::dictationListening;
    pill.life.fadeEnded = PillLifecycle::Event{6, evidenceMainAt - 9s};
    pill.isShown = true;
    pill.generation = 7;
    pill.wasListening = true;
    pill.liveKind = PillRow::Kind::dictationListening;
    pill.fallback = PillSnapshot::Fallback::noValidNotch;
    // Above the largest signed 32-bit value, so the text shows that the id is not printed as a
    // negative number.
    pill.displayID = 3'000'000'000u;
    // Too large for ten digits, so the line carries the marker >9999999999 instead.
    pill.panel.windowNumber = 20'000'000'000;
    pill.panel.isVisible = true;
    pill.panel.alpha = 1;
    pill.panel.level = 101;
    pill.panel.frame = {596, 12, 320, 36};
    pill.panel.backingScale = 1;
    pill.panel.screenCount = 1;
    pill.panel.screens = {{3'000'000'000u, {0, 0, 1512, 982}, "pm"}};
    pill.panel.activationPolicy = 1;
    pill.panel.contentFrame = platform::Rect{0, 0, 320, 36};
    pill.panel.contentHidden = false;
    pill.panel.contentAlpha = 1;
    // The anchor, opacity, hidden flag and transform are left at their defaults, which print as
    // (0.5,0.5), 1.000, 0 and t=I.
    pill.panel.layer = LayerSample{{0, 0, 320, 36}, {160, 18}};
    pill.panel.order = WindowOrder::Present{0, std::nullopt};
    evidence.pill = pill;

    const std::vector<std::string> lines = evidenceLines(evidence.rendered());
    const std::vector<std::string> expected{
        "Indicator v1 UTC=05:46:40.123 main>producerRet>appAfter ms@main ret=+2 subs=0 appAfter=#41",
        "producer: latest=#41 listening -1200 listen=#41 listening -1200 done=-",
        "app: latest=- listen=- done=-",
        "pill: at=+0 live=listen drawn=- shown=1 gen=7 wasL=1 notch=0 fallback=noValidNotch "
        "display=3000000000",
        "pill marks: latest=L listening -1200 listen=- done=-",
        "life: appear=7@-5230 listen change=- - fadeStart=- fadeEnd=6@-9000 fadeStale=-",
        "panel: win=>9999999999 vis=1 alpha=1.000 level=101 ak=(596.0,12.0,320.0,36.0) occlVis=0 space=0 "
        "scale=1.0 appHidden=0 active=0 policy=1",
        "screens: n=1 pm 3000000000 ak=(0.0,0.0,1512.0,982.0)",
        "content: window=(0.0,0.0,320.0,36.0) hidden=0 alpha=1.000",
        "layer: bounds=(0.0,0.0,320.0,36.0) superPos=(160.0,18.0) anchorUnit=(0.5,0.5) opacity=1.000 "
        "hidden=0 t=I",
        "present: none",
        "order: present front=0",
    };
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) {
        EXPECT_NE(line.back(), ' ') << line;
    }

    // Without a content view the content, layer and presentation lines say so.
    evidence.pill->panel.contentFrame.reset();
    evidence.pill->panel.layer.reset();
    evidence.pill->panel.order = WindowOrder::PanelMissing{};
    const std::vector<std::string> bare = evidenceLines(evidence.rendered());
    ASSERT_EQ(bare.size(), 12u);
    EXPECT_EQ(bare[6], expected[6]);
    EXPECT_EQ(bare[8], "content: none");
    EXPECT_EQ(bare[9], "layer: none");
    EXPECT_EQ(bare[10], "present: none");
    EXPECT_EQ(bare[11], "order: panelMissing front=?");
}

// The fraction is cut toward zero but the sign is that of the uncut offset, so -400 us gives -0
// and zero gives +0. The limit is inclusive: 99,999,999 ms still prints as a number, one more
// gives >99999999.
TEST(IndicatorEvidenceTests, AgesAreSignedWholeMillisecondsWithinEightNines) {
    struct AgeCase {
        platform::Clock::Duration offset;
        const char* text;
    };
    for (const AgeCase& item :
         {AgeCase{1900us, "+1"}, AgeCase{-400us, "-0"}, AgeCase{0ns, "+0"},
          AgeCase{-std::chrono::microseconds(1'200'700), "-1200"}, AgeCase{-100'000'000ms, "<-99999999"},
          AgeCase{100'000'000ms, ">99999999"}, AgeCase{99'999'999ms, "+99999999"}}) {
        EXPECT_EQ(Evidence::age(evidenceMainAt + item.offset, evidenceMainAt), item.text) << item.text;
    }
    EXPECT_EQ(Evidence::age(std::nullopt, evidenceMainAt), "-");
    // The largest minus the smallest time point overflows the clock's tick type, so age must reach
    // the marker without relying on a plain subtraction.
    const platform::Clock::TimePoint far{platform::Clock::Duration::max()};
    EXPECT_EQ(Evidence::age(far, platform::Clock::TimePoint{platform::Clock::Duration::min()}), ">99999999");
}

TEST(IndicatorEvidenceTests, MarksAndEventsPrintSequenceKindAndAge) {
    IndicatorMarks marks;
    marks.record(DictationState::Listening{}, 41, evidenceMainAt - std::chrono::microseconds(1'200'700));
    EXPECT_EQ(Evidence::mark(marks.latest(), evidenceMainAt), "#41 listening -1200");
    IndicatorMarks unnumbered;
    unnumbered.record(DictationState::Listening{}, std::nullopt, evidenceMainAt - 1200ms);
    EXPECT_EQ(Evidence::mark(unnumbered.latest(), evidenceMainAt), "L listening -1200");
    IndicatorMarks huge;
    huge.record(DictationState::Copied{1}, 10'000'000'000u, evidenceMainAt);
    EXPECT_EQ(Evidence::mark(huge.latest(), evidenceMainAt), ">9999999999 copied +0");
    EXPECT_EQ(Evidence::mark(std::nullopt, evidenceMainAt), "-");
    EXPECT_EQ(Evidence::marks(IndicatorMarks(), evidenceMainAt), "latest=- listen=- done=-");
    EXPECT_EQ(Evidence::event(PillLifecycle::Event{7, evidenceMainAt - 5230ms}, evidenceMainAt), "7@-5230");
    // Event numbers are signed, so they have a marker at the lower end as well.
    EXPECT_EQ(Evidence::event(PillLifecycle::Event{-20'000'000'000, evidenceMainAt}, evidenceMainAt),
              "<-9999999999@+0");
    EXPECT_EQ(Evidence::event(std::nullopt, evidenceMainAt), "-");
}

// point gives one decimal and unit three, and unit refuses whatever lies outside 0 to 1. The
// limits apply differently: 99999.96 is refused by point because it would round to 100000.0, while
// 1.0000001 is refused by unit although it would round to 1.000. 12.25 becomes 12.3, so an exact
// half goes away from zero.
TEST(IndicatorEvidenceTests, NumbersPrintWithFixedDecimalsOrAMarker) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct FormatCase {
        double value;
        const char* point;
        const char* unit;
    };
    for (const FormatCase& item : {FormatCase{12.25, "12.3", "bad"}, FormatCase{-0.04, "-0.0", "bad"},
                                   FormatCase{99999.96, ">1e5", "bad"}, FormatCase{-99999.96, "<-1e5", "bad"},
                                   FormatCase{nan, "nan", "bad"}, FormatCase{infinity, ">1e5", "bad"},
                                   FormatCase{-infinity, "<-1e5", "bad"}, FormatCase{1.0, "1.0", "1.000"},
                                   FormatCase{1.0000001, "1.0", "bad"}, FormatCase{-0.5, "-0.5", "bad"},
                                   FormatCase{-0.0, "-0.0", "0.000"}, FormatCase{0.12345, "0.1", "0.123"}}) {
        EXPECT_EQ(Evidence::point(item.value), item.point) << item.value;
        // Negative zero counts as in range here and loses its sign, while point keeps it.
        EXPECT_EQ(Evidence::unit(item.value), item.unit) << item.value;
    }
    EXPECT_EQ(Evidence::rect({613.25, -0.04, 286, nan}), "(613.3,-0.0,286.0,nan)");
}

TEST(IndicatorEvidenceTests, TransformsPrintIdentityAsIAndOtherwiseEveryEntry) {
    EXPECT_EQ(Evidence::transform(LayerSample::identity), "I");
    LayerSample::Transform scale = LayerSample::identity;
    scale[0] = 2;
    scale[5] = 2;
    EXPECT_EQ(Evidence::transform(scale),
              "2.000,0.000,0.000,0.000,0.000,2.000,0.000,0.000,0.000,0.000,1.000,0.000,"
              "0.000,0.000,0.000,1.000");
    LayerSample::Transform moved = LayerSample::identity;
    // 5000 and the NaN below both print as big, while the entries beside them keep their three
    // decimals.
    moved[12] = 5000;
    moved[13] = std::nan("");
    EXPECT_EQ(Evidence::transform(moved),
              "1.000,0.000,0.000,0.000,0.000,1.000,0.000,0.000,0.000,0.000,1.000,0.000,"
              "big,big,0.000,1.000");
    // An opacity of 1.5 lies outside 0 to 1 and so prints as bad.
    LayerSample layer{{0, 0, 320, 36}, {160, 18}, {0.5, 0.5}, 1.5F, true, moved};
    EXPECT_EQ(Evidence::layer(layer),
              "bounds=(0.0,0.0,320.0,36.0) superPos=(160.0,18.0) anchorUnit=(0.5,0.5) "
              "opacity=bad hidden=1 t=" +
                  Evidence::transform(moved));
}

} // namespace
} // namespace tamsel::app
