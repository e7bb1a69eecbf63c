// A meeting's turns extended reload by reload give what putting the whole meeting into turns gives.
#include "Core/Transcription/GrowingTurns.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using Channel = Segment::Channel;
using Turns = std::vector<TranscriptTurn>;

// Checks that turns built up over many updates equal those made in one go from the same segments.
// A made-up meeting is delivered in five arrival orders; after each delivery the segments so far
// are sorted by start and given both to a long-lived GrowingTurns and to Transcript::turns, whose
// result is the yardstick. The first test also holds the returned count of unchanged leading turns
// to its exact value. The second takes one object through a chain of changed inputs, so each step
// starts from what the step before left.
const platform::UUID growingMeetingID = platform::UUID::random();

// Words start 400 ms apart and last 300 ms, so three words from 1000 take 1000-1300, 1400-1700 and
// 1800-2100 in a segment of 1000-2200. Each call draws a new id, so two segments with the same
// words and times still differ.
Segment saidSegment(Channel channel, std::int64_t startMs, const std::vector<std::string>& words) {
    Segment made{platform::UUID::random(),
                 growingMeetingID,
                 channel,
                 startMs,
                 startMs + 400 * std::int64_t(words.size()),
                 "",
                 {}};
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::int64_t wordMs = startMs + std::int64_t(index) * 400;
        made.words.push_back(Word{words[index], wordMs, wordMs + 300});
        made.text += (index ? " " : "") + words[index];
    }
    return made;
}

// 60 segments: the user often goes on speaking over several segments (one turn that grows), the call's
// segments echo on the microphone, fillers and a vocabulary word come up, and some of the call's words
// lie beyond every speaker turn, so they keep the speaker before them.
std::vector<Segment> growingMeeting() {
    static const std::vector<std::string> words{"um", "okay", "the", "tamsel", "plan", "ship", "so"};
    std::vector<Segment> segments;
    for (int number = 0; number < 60; ++number) {
        const Channel channel = number % 5 < 3 ? Channel::you : Channel::others;
        // Every seventh segment starts 1.5 s early and overlaps the one before: number 3 starts at
        // 4500 while number 2 runs from 4000 to 5600. Starts still rise strictly through the list,
        // copies included, so sorting by start has one possible result.
        const std::int64_t startMs = number * 2'000LL - (number % 7 == 3 ? 1'500 : 0);
        std::vector<std::string> said;
        for (int index = 0; index < 4; ++index) {
            said.push_back(words[std::size_t(number * 3 + index * 2) % words.size()]);
        }
        segments.push_back(saidSegment(channel, startMs, said));
        if (number % 9 == 4) {
            // The call's copy of what the user just said, on the microphone.
            segments.push_back(saidSegment(Channel::you, startMs + 100, said));
        }
    }
    return segments;
}

// Speaker turns with gaps longer than their reach, so the call's words in the gaps carry a speaker over.
std::vector<SpeakerTurn> diarizedTurns() {
    std::vector<SpeakerTurn> turns;
    for (int number = 0; number < 20; ++number) {
        // Turn 1 covers 6000-8500 and turn 2 starts at 12000, so in the call's segment at 8000 the
        // words at 8800 and 9200 fall in the gap.
        turns.push_back(SpeakerTurn{number % 3, number * 6'000LL, number * 6'000LL + 2'500});
    }
    return turns;
}

std::vector<Segment> listedByStart(std::vector<Segment> segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const Segment& first, const Segment& second) {
        return first.startMs < second.startMs;
    });
    return segments;
}

struct ReloadOrder {
    const char* name;
    // The meeting's segments in the order they reach the store.
    std::function<std::vector<Segment>(const std::vector<Segment>&)> order;
    // Segments added per reload; it must be above zero or the reload loop would not advance. The
    // 67 segments, copies included, take 17 reloads in batches of 4, the last one of 3.
    std::size_t batch;
};

TEST(GrowingTurnsTests, EachReloadGivesWhatTheWholeMeetingGives) {
    const std::vector<ReloadOrder> arrivals{
        {"one by one", [](const std::vector<Segment>& segments) { return segments; }, 1},
        {"in batches", [](const std::vector<Segment>& segments) { return segments; }, 4},
        {"the call's segments two behind, echoes before what they echo",
         [](const std::vector<Segment>& segments) {
             std::vector<Segment> order;
             std::vector<Segment> late;
             for (const Segment& segment : segments) {
                 (segment.channel == Channel::others ? late : order).push_back(segment);
                 // At most one segment joins `late` per step, so releasing one keeps two waiting:
                 // number 3 goes out when number 8 comes in. Microphone copies never wait, so the
                 // copy of number 4 arrives ahead of number 4 itself.
                 if (late.size() > 2) {
                     order.push_back(late.front());
                     late.erase(late.begin());
                 }
             }
             // The segments still waiting at the end go last; without this they would never
             // arrive.
             order.insert(order.end(), late.begin(), late.end());
             return order;
         },
         1},
        {"the call's segments each pair the later first",
         [](const std::vector<Segment>& segments) {
             std::vector<Segment> order = segments;
             std::vector<std::size_t> calls;
             for (std::size_t index = 0; index < order.size(); ++index) {
                 if (order[index].channel == Channel::others) {
                     calls.push_back(index);
                 }
             }
             // Number 4 now comes before number 3, while the user's segments keep their places.
             // The bound leaves an unpaired last segment where it is.
             for (std::size_t pair = 0; pair + 1 < calls.size(); pair += 2) {
                 std::swap(order[calls[pair]], order[calls[pair + 1]]);
             }
             return order;
         },
         1},
        {"newest first",
         [](const std::vector<Segment>& segments) {
             return std::vector<Segment>(segments.rbegin(), segments.rend());
         },
         3},
    };
    const std::vector<VocabularyEntry> vocabulary{{platform::UUID::random(), "Tamsel", std::nullopt}};
    struct Setting {
        const char* name;
        std::vector<VocabularyEntry> entries;
        std::vector<SpeakerTurn> speakers;
    };
    const std::vector<Setting> settings{{"plain", {}, {}},
                                        {"diarized", {}, diarizedTurns()},
                                        {"with a vocabulary", vocabulary, diarizedTurns()}};
    const std::vector<Segment> meeting = growingMeeting();
    for (const Setting& setting : settings) {
        for (const ReloadOrder& arrival : arrivals) {
            SCOPED_TRACE(std::string(setting.name) + ", " + arrival.name);
            GrowingTurns growing;
            const std::vector<Segment> order = arrival.order(meeting);
            std::vector<Segment> arrived;
            for (std::size_t from = 0; from < order.size(); from += arrival.batch) {
                // A copy taken before the update, because the returned count is measured against
                // the turns as they were.
                const Turns before = growing.turns();
                arrived.insert(arrived.end(), order.begin() + std::ptrdiff_t(from),
                               order.begin() + std::ptrdiff_t(std::min(from + arrival.batch, order.size())));
                const std::vector<Segment> segments = listedByStart(arrived);
                const std::size_t unchanged = growing.update(segments, setting.entries, setting.speakers);
                ASSERT_EQ(growing.turns(), Transcript::turns(segments, setting.entries, setting.speakers))
                    << arrived.size() << " segments";
                // This has to stop the test on failure, since the comparison after it would read
                // past the shorter list.
                ASSERT_LE(unchanged, std::min(before.size(), growing.turns().size()));
                EXPECT_TRUE(std::equal(before.begin(), before.begin() + std::ptrdiff_t(unchanged),
                                       growing.turns().begin()));
                // Makes the count exact rather than merely low enough: if five turns become six
                // and the fifth has grown, only 4 passes, as 3 would leave equal turns at index 3.
                // A count that reaches the end of the shorter list leaves no pair to compare.
                if (unchanged < std::min(before.size(), growing.turns().size())) {
                    EXPECT_NE(before[unchanged], growing.turns()[unchanged]);
                }
            }
        }
    }
}

TEST(GrowingTurnsTests, NewSpeakerTurnsAVocabularyATailReplacedOrAnotherMeetingBuildAgain) {
    const std::vector<Segment> meeting = listedByStart(growingMeeting());
    const std::vector<VocabularyEntry> vocabulary{{platform::UUID::random(), "Tamsel", std::nullopt}};
    GrowingTurns growing;
    growing.update(meeting, {}, {});
    const auto expectWhole = [&](const std::vector<Segment>& segments,
                                 const std::vector<VocabularyEntry>& entries,
                                 const std::vector<SpeakerTurn>& speakers) {
        growing.update(segments, entries, speakers);
        EXPECT_EQ(growing.turns(), Transcript::turns(segments, entries, speakers));
    };
    {
        SCOPED_TRACE("the diarizer's turns arrive");
        expectWhole(meeting, {}, diarizedTurns());
    }
    {
        SCOPED_TRACE("a vocabulary word is added");
        expectWhole(meeting, vocabulary, diarizedTurns());
    }
    {
        SCOPED_TRACE("the last segment is transcribed again under a new id");
        std::vector<Segment> revised = meeting;
        // Channel and start stay the same, so the list keeps its length and order; the id, the
        // words and the end change.
        revised.back() =
            saidSegment(revised.back().channel, revised.back().startMs, {"and", "then", "tamsel"});
        expectWhole(revised, vocabulary, diarizedTurns());
    }
    {
        SCOPED_TRACE("another meeting");
        // The list falls from 67 segments to one with an id not seen before, so no earlier turn
        // may remain.
        expectWhole({saidSegment(Channel::others, 0, {"hello"})}, vocabulary, diarizedTurns());
    }
    {
        SCOPED_TRACE("reset");
        growing.reset();
        EXPECT_TRUE(growing.turns().empty());
        expectWhole(meeting, {}, {});
    }
}

} // namespace
} // namespace tamsel
