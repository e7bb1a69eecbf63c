// A growing meeting de-duplicated update by update gives what de-duplicating it whole gives.
#include "Core/Transcription/DedupedSegments.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Transcription/Transcript.h"

namespace tamsel {
namespace {

using Channel = Segment::Channel;

// Picked at random once per run and shared by every segment made here, so comparisons within a run
// agree.
const platform::UUID meetingID = platform::UUID::random();

// A meeting of 80 segments, the channels taking turns and overlapping, with few distinct words so that
// the microphone often hears the call's: equal starts on both channels, a long call span over several
// segments, wordless segments, and words outside their segment's span.
std::vector<Segment> meetingSegments() {
    static const std::vector<std::string> words{"so", "Okay,", "okay", "the", "plan", "ship"};
    std::vector<Segment> segments;
    for (int number = 0; number < 80; ++number) {
        const Channel channel = number % 2 == 0 ? Channel::others : Channel::you;
        // The user's segment starts with the call's before it every fifth time.
        const std::int64_t startMs = (number / 2) * 2'000 + (number % 2 == 1 && number % 5 != 0 ? 700 : 0);
        // Pair by pair the starts move on by 2,000 ms: segment 2 starts at 2,000 and segment 3 at
        // 2,700, while segment 5 starts at 4,000 exactly like segment 4.
        Segment made{platform::UUID::random(), meetingID, channel, startMs, startMs + 1'600, "", {}};
        if (number % 13 != 7) {
            for (int index = 0; index < 4; ++index) {
                // Stepping by 3 through six words makes each segment alternate between two of
                // them: segment 0 reads "so the so the" and segment 3 "the so the so", which gives
                // the echo search plenty of matches.
                const std::string& text = words[std::size_t(number * 7 + index * 3) % words.size()];
                // For segments 3, 14, 25 and so on the shift of 1,900 ms puts even the first word
                // behind the segment's end, which lies 1,600 ms after its start.
                const std::int64_t wordMs = startMs + index * 400 + (number % 11 == 3 ? 1'900 : 0);
                made.words.push_back(Word{text, wordMs, wordMs + 300});
                made.text += (index ? " " : "") + text;
            }
        } else {
            made.text = "a wordless stretch";
        }
        if (number == 20) {
            // Segment 20 belongs to the call and has no words (20 % 13 is 7). It now runs from
            // 20,000 to 29,000 ms, past the starts of segments 21 to 29.
            made.endMs = startMs + 9'000;
        }
        segments.push_back(std::move(made));
    }
    return segments;
}

// The arrived segments as the store lists them: by start.
std::vector<Segment> listed(std::vector<Segment> arrived) {
    // The sort has to be stable: segments 4 and 5 both start at 4,000 ms, and a tie keeps the
    // order of arrival. Newest first, 5 is therefore listed before 4.
    std::stable_sort(arrived.begin(), arrived.end(), [](const Segment& first, const Segment& second) {
        return first.startMs < second.startMs;
    });
    return arrived;
}

// The batches are a function of the meeting, so that each order is cut from the same segments with
// the same ids.
struct Arrival {
    const char* name;
    // The segments of the meeting in the order they are stored, a batch per update.
    std::function<std::vector<std::vector<Segment>>(const std::vector<Segment>&)> batches;
};

// Cuts the list into runs of `size`, which must be above zero because the loop advances by it. 80
// segments by 7 give eleven full batches and a last one of 3.
std::vector<std::vector<Segment>> inBatchesOf(const std::vector<Segment>& segments, std::size_t size) {
    std::vector<std::vector<Segment>> batches;
    for (std::size_t from = 0; from < segments.size(); from += size) {
        batches.emplace_back(segments.begin() + std::ptrdiff_t(from),
                             segments.begin() + std::ptrdiff_t(std::min(from + size, segments.size())));
    }
    return batches;
}

TEST(DedupedSegmentsTests, EachUpdateGivesWhatTheWholeMeetingDeduplicatedGives) {
    const std::vector<Arrival> arrivals{
        {"one by one in order",
         [](const std::vector<Segment>& segments) { return inBatchesOf(segments, 1); }},
        {"in batches", [](const std::vector<Segment>& segments) { return inBatchesOf(segments, 7); }},
        {"the call's segments three behind",
         [](const std::vector<Segment>& segments) {
             // Call segments queue up in `late` while the user's pass straight through. The result
             // begins 1, 3, 5, 0, 7, 2, so a call segment often lands before ones already
             // de-duplicated.
             std::vector<Segment> order;
             std::vector<Segment> late;
             for (const Segment& segment : segments) {
                 (segment.channel == Channel::others ? late : order).push_back(segment);
                 if (late.size() > 3) {
                     order.push_back(late.front());
                     late.erase(late.begin());
                 }
             }
             // Segments 74, 76 and 78 are still queued when the meeting ends; without this they
             // would not arrive at all.
             order.insert(order.end(), late.begin(), late.end());
             return inBatchesOf(order, 1);
         }},
        {"newest first",
         [](const std::vector<Segment>& segments) {
             return inBatchesOf(std::vector<Segment>(segments.rbegin(), segments.rend()), 1);
         }},
    };
    const std::vector<Segment> meeting = meetingSegments();
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        // A new instance for each order, as it carries its kept segments from one update to the
        // next.
        DedupedSegments deduped(Transcript::echoWindowMs);
        std::vector<Segment> arrived;
        for (const std::vector<Segment>& batch : arrival.batches(meeting)) {
            // A copy, because the update below changes what kept() gives.
            const std::vector<Segment> before = deduped.kept();
            arrived.insert(arrived.end(), batch.begin(), batch.end());
            const std::vector<Segment> segments = listed(arrived);
            const std::size_t unchanged = deduped.update(segments);
            // De-duplicating the whole list in one go is the yardstick, checked after every update
            // and not just at the end.
            ASSERT_EQ(deduped.kept(), Transcript::dedupe(segments, Transcript::echoWindowMs))
                << arrived.size() << " segments";
            // The returned count is the length of the leading run of kept segments that the update
            // left alone. It must fit both lists before std::equal walks that far.
            ASSERT_LE(unchanged, std::min(before.size(), deduped.kept().size()));
            EXPECT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(unchanged),
                                   deduped.kept().begin()));
        }
    }
}

TEST(DedupedSegmentsTests, ACallWordHeardLateTakesItsEchoOutOfAnEarlierSegment) {
    DedupedSegments deduped(Transcript::echoWindowMs);
    // The text is left empty: the kept segment's text is put together from its words.
    const Segment mine{platform::UUID::random(),
                       meetingID,
                       Channel::you,
                       0,
                       3'000,
                       "",
                       {{"Okay,", 0, 300}, {"so", 1'000, 1'300}, {"then", 2'000, 2'300}}};
    const Segment next{platform::UUID::random(), meetingID, Channel::you, 5'000, 6'000, "",
                       {{"later", 5'000, 5'300}}};
    deduped.update({mine, next});
    ASSERT_EQ(deduped.kept().size(), 2U);
    ASSERT_EQ(deduped.kept()[0].text, "Okay, so then");

    const Segment call{platform::UUID::random(), meetingID, Channel::others, 200, 800, "okay",
                       {{"okay", 200, 500}}};
    // The call's "okay" at 200 to 500 ms overlaps the user's "Okay," at 0 to 300, and they match
    // despite capital and comma. The very first kept segment changes, so the count is 0.
    EXPECT_EQ(deduped.update({mine, call, next}), 0U);
    ASSERT_EQ(deduped.kept().size(), 3U);
    EXPECT_EQ(deduped.kept()[0].text, "so then");
    EXPECT_EQ(deduped.kept()[1].text, "okay");
}

TEST(DedupedSegmentsTests, AListThatLostOrReorderedSegmentsIsTakenAfresh) {
    const std::vector<Segment> meeting = meetingSegments();
    DedupedSegments deduped(Transcript::echoWindowMs);
    deduped.update(meeting);
    // Re-transcribed: the first half replaced by one new segment.
    std::vector<Segment> replaced(meeting.begin() + 40, meeting.end());
    replaced.insert(
        replaced.begin(),
        Segment{platform::UUID::random(), meetingID, Channel::you, 0, 500, "", {{"new", 0, 300}}});
    // The list no longer begins with the segments seen before, so nothing kept earlier may be
    // counted as unchanged.
    EXPECT_EQ(deduped.update(replaced), 0U);
    EXPECT_EQ(deduped.kept(), Transcript::dedupe(replaced, Transcript::echoWindowMs));

    std::vector<Segment> swapped = replaced;
    // These are segments 42 and 43 of the meeting, starting at 42,000 and 42,700 ms, so the list
    // is now out of start order.
    std::swap(swapped[3], swapped[4]);
    deduped.update(swapped);
    EXPECT_EQ(deduped.kept(), Transcript::dedupe(swapped, Transcript::echoWindowMs));
    // An empty list clears what was kept.
    EXPECT_EQ(deduped.update({}), 0U);
    EXPECT_TRUE(deduped.kept().empty());
}

} // namespace
} // namespace tamsel
