// The transcript page's talk times, speech strip, labels and its two scroll reactions.
#include "TamselVoice/State/Detail/TranscriptPageValues.h"

#include <gtest/gtest.h>

#include "TamselVoice/State/Detail/CachedMinutesText.h"
#include "TamselVoice/State/Timeline.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
namespace {

// Each turn lasts 500 ms, so turns that start seconds apart leave silent gaps between them, and a
// focus moment can fall inside no turn at all.
TranscriptTurn turnAt(std::int64_t startMs, Segment::Channel channel = Segment::Channel::others,
                      std::optional<std::int64_t> speaker = std::nullopt) {
    return TranscriptTurn{channel, speaker, startMs, startMs + 500, "words"};
}

// In start order, because the tests expect positions in this list. The turns cover 1000 to 1500,
// 10000 to 10500 and 20000 to 20500.
const std::vector<TranscriptTurn> threeTurns = {turnAt(1000), turnAt(10000), turnAt(20000)};

TEST(TranscriptPageValuesTest, AFocusMomentTakesTheLatestTurnStartedByThenElseTheFirst) {
    struct Case {
        std::int64_t focusMs;
        std::size_t turn;
    };
    // 500 lies before the first start and falls back to turn 0. A start counts as started, so 1000
    // gives 0 and 20000 gives 2. 15000 is in the gap after the second turn, which ended at 10500,
    // and still gives 1.
    for (const Case& item : {Case{500, 0}, Case{1000, 0}, Case{15000, 1}, Case{20000, 2}, Case{99999, 2}}) {
        EXPECT_EQ(TranscriptPageValues::focusedTurn(threeTurns, item.focusMs), item.turn) << item.focusMs;
    }
    // With no turns there is no first one to fall back to, so the answer is empty rather than
    // index 0.
    EXPECT_EQ(TranscriptPageValues::focusedTurn({}, 500), std::nullopt);
}

TEST(TranscriptPageValuesTest, AFocusRequestIsAnsweredOncePerValueEvenWithoutTurns) {
    TranscriptScrolling scrolling;
    // No request on the first showing: nothing to do.
    EXPECT_FALSE(scrolling.focus(threeTurns, std::nullopt).has_value());
    const auto focus = scrolling.focus(threeTurns, 15000);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(focus->turn, 1U);
    // The same value again (no clearing yet) is no new request.
    EXPECT_FALSE(scrolling.focus(threeTurns, 15000).has_value());

    TranscriptScrolling empty;
    // The result has two levels: the outer optional says that a request was answered, the inner
    // turn says where to scroll. Here the first is set and the second empty, so the caller can
    // finish the request without scrolling.
    const auto answered = empty.focus({}, 500);
    ASSERT_TRUE(answered.has_value()) << "onFocused is still owed";
    EXPECT_EQ(answered->turn, std::nullopt);
}

TEST(TranscriptPageValuesTest, FollowingScrollsToTheNewLastTurnOnlyWhileFollowing) {
    TranscriptScrolling scrolling;
    // The answer is an index, one less than the count: 10 turns give 9.
    EXPECT_EQ(scrolling.follow(10, true), 9U) << "the first showing";
    EXPECT_EQ(scrolling.follow(10, true), std::nullopt) << "same count";
    EXPECT_EQ(scrolling.follow(11, true), 10U);
    // Turns that arrive while the user is not following move nothing, however many there are.
    EXPECT_EQ(scrolling.follow(12, false), std::nullopt);
    EXPECT_EQ(scrolling.follow(13, false), std::nullopt);

    TranscriptScrolling none;
    // A count of 0 has no last turn, and subtracting one from an unsigned zero would wrap around
    // to a huge index.
    EXPECT_EQ(none.follow(0, true), std::nullopt);
    TranscriptScrolling reading;
    EXPECT_EQ(reading.follow(10, false), std::nullopt);
}

TEST(TranscriptPageValuesTest, LabelsAndTimes) {
    EXPECT_EQ(turnAt(0, Segment::Channel::you).label(), "You");
    // Speakers are numbered from 0 in the data and from 1 in the label. Without a number the
    // channel alone decides the label.
    EXPECT_EQ(turnAt(0, Segment::Channel::others, 0).label(), "Speaker 1");
    EXPECT_EQ(turnAt(0, Segment::Channel::others).label(), "Others");
    EXPECT_EQ(Transcript::mmss(65'000), "1:05");
    // Minutes run on past an hour instead of turning into hours, so 3,600 seconds read 60:00.
    EXPECT_EQ(Transcript::mmss(3'600'000), "60:00");
    EXPECT_EQ(Transcript::mmss(0), "0:00");
}

TEST(TranscriptPageValuesTest, WithoutSegmentsBothTalkTimesAreZeroAndTheStripLastsAMillisecond) {
    const std::vector<Segment> none = TranscriptPageValues::withoutEchoes({});
    EXPECT_EQ(TranscriptPageValues::talkTimes(none), (TalkTimes{minutesText(0), minutesText(0)}));
    EXPECT_TRUE(speechSpans(none, platform::Date()).empty());
    const platform::Date origin = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    // A length of 0 is raised to 1 ms, which keeps the end after the start; 90,000 ms is already
    // longer and is added as it is.
    EXPECT_EQ(TranscriptPageValues::stripEnd(origin, 0).millisecondsSince1970(), 1'700'000'000'001);
    EXPECT_EQ(TranscriptPageValues::stripEnd(origin, 90'000).millisecondsSince1970(), 1'700'000'090'000);
}

TEST(TranscriptPageValuesTest, EchoesOfTheOtherSideCountNeitherAsTalkNorAsSpans) {
    const platform::UUID id = platform::UUID::random();
    // The first two segments say the same word 100 ms apart on opposite channels, so the one on
    // the you channel is dropped. What remains for you is 135,000 - 70,000 = 65,000 ms, and the
    // others keep their 4,000 ms.
    std::vector<Segment> segments = {
        testing::wordSegment(id, Segment::Channel::others, 0, 4'000, "hello"),
        // The microphone picking up the same word from the speakers.
        testing::wordSegment(id, Segment::Channel::you, 100, 4'100, "hello"),
        testing::wordSegment(id, Segment::Channel::you, 70'000, 135'000, "then"),
    };
    const std::vector<Segment> kept = TranscriptPageValues::withoutEchoes(segments);
    EXPECT_EQ(TranscriptPageValues::talkTimes(kept), (TalkTimes{minutesText(65'000), minutesText(4'000)}));
    const platform::Date origin = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
    const std::vector<SpeechSpan> spans = speechSpans(kept, origin);
    // Two spans for three segments: the echo has none, so index 1 is the later segment of the you
    // channel.
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(spans[1].start, origin.addingSeconds(70));
    EXPECT_EQ(spans[1].end, origin.addingSeconds(135));
    EXPECT_EQ(spans[1].channel, Segment::Channel::you);
    // A span's words are the runs of non-blank characters in its text.
    Segment spoken = segments[2];
    // The double space and the tab each separate words once, so this counts then, we, ship and it:
    // 4, with no empty word between the two spaces.
    spoken.text = "then  we\tship it";
    EXPECT_EQ(speechSpans({spoken}, origin).at(0).words, 4);
}

TEST(TranscriptPageValuesTest, ACachedMinutesTextIsTheTextOfEachLengthGivenInTurn) {
    // Lengths as a meeting gives them, with each edge where the text changes and some going back.
    CachedMinutesText cached;
    // One cache serves the whole list, so a text kept too long from the length before would show.
    // Going from 120,000 back to 59,000 catches a cache that checks just the upper edge of its
    // range, and the negative lengths check the lower end.
    for (const std::int64_t milliseconds :
         {-5,        0,         999,       1'000,      1'001,     59'999,    60'000,
          60'001,    119'999,   120'000,   59'000,     3'599'999, 3'600'000, 3'659'999,
          3'660'000, 7'200'000, 7'199'999, 43'200'000, 0,         -1}) {
        EXPECT_EQ(cached.of(milliseconds), minutesText(milliseconds)) << milliseconds;
    }
}

TEST(TranscriptPageValuesTest, MeetingInfoWithoutFactsOrAttendeesListsTheTwoTalkTimes) {
    const TalkTimes talk{minutesText(0), minutesText(65'000)};
    // The order is facts, your talk time, the others' talk time, then attendees. Empty facts and
    // attendees add no blank lines.
    EXPECT_EQ((MeetingInfo{{}, talk, {}}.lines()),
              (std::vector<std::string>{"You " + minutesText(0), "Others " + minutesText(65'000)}));
    const MeetingInfo info{{"zoom.us", "Today"}, talk, {"Ana", "Ben"}};
    EXPECT_EQ(info.lines(), (std::vector<std::string>{"zoom.us", "Today", "You " + minutesText(0),
                                                      "Others " + minutesText(65'000), "Ana", "Ben"}));
    // Both sides hold the same talk times, so the inequality must come from the facts and
    // attendees.
    EXPECT_NE(info, (MeetingInfo{{}, talk, {}}));
}

} // namespace
} // namespace tamsel::app
