/*
 * Checks how transcript turns are packed into windows, how a meeting's windows and notes become
 * scored passages, and how searches over a store collect, filter, merge and cut those passages.
 * The first tests call `Ask::windows` and `Ask::passages` on values in memory. The later ones
 * write meetings to a store in a temporary folder and go through `Ask::retrieve`. Segments and
 * notes carry the id of their meeting, so a test makes the meeting first and builds the rest from
 * it.
 */
#include "Core/Cloud/AskRetrieval.h"

#include <gtest/gtest.h>

#include "Core/Store/Store.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using Channel = Segment::Channel;
using Turn = TranscriptTurn;

// Distinct words, so that no filler rule folds them.
std::string words(int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        text += (index > 0 ? " w" : "w") + std::to_string(index);
    }
    return text;
}

// Every turn lasts one second, whatever its text, so a test sets the time between turns through
// `startMs` alone.
Turn turn(std::int64_t startMs, std::string text, Channel channel = Channel::you,
          std::optional<std::int64_t> speaker = std::nullopt) {
    return Turn{channel, speaker, startMs, startMs + 1'000, std::move(text)};
}

// Reduces windows to their starts, which is enough to see where one was closed and the next begun.
std::vector<std::int64_t> starts(const std::vector<Ask::Window>& windows) {
    std::vector<std::int64_t> result;
    for (const Ask::Window& window : windows) {
        result.push_back(window.startMs);
    }
    return result;
}

TEST(AskRetrievalTests, WindowsHoldWholeTurnsWithin90SecondsAnd250Words) {
    // The third turn begins 95 s after the window does, past the 90 s limit, and so opens a window
    // of its own.
    EXPECT_EQ(Ask::windows({turn(0, "a"), turn(30'000, "b"), turn(95'000, "c")}),
              (std::vector<Ask::Window>{{0, "You: a\nYou: b"}, {95'000, "You: c"}}));
    // The limit is inclusive and measured to the start of a turn: one beginning at exactly 90 s
    // still joins, although it ends at 91 s.
    EXPECT_EQ(starts(Ask::windows({turn(0, "a"), turn(90'000, "b")})), std::vector<std::int64_t>{0});
    // 200 and 51 words make 251, one too many, so the second turn moves on whole. With 50 words,
    // as below, the sum is exactly 250 and both stay together.
    EXPECT_EQ(starts(Ask::windows({turn(0, words(200)), turn(1'000, words(51))})),
              (std::vector<std::int64_t>{0, 1'000}));
    EXPECT_EQ(starts(Ask::windows({turn(0, words(200)), turn(1'000, words(50))})),
              std::vector<std::int64_t>{0});
    // A turn that is too long by itself still makes one window, because turns are not split.
    EXPECT_EQ(starts(Ask::windows({turn(0, words(600))})), std::vector<std::int64_t>{0});
    // Speakers are numbered from 0 in the data and from 1 in the text; without a number the line
    // falls back on the channel's name.
    EXPECT_EQ(Ask::windows({turn(0, "hi", Channel::others), turn(1, "yo", Channel::others, 0)}).at(0).text,
              "Others: hi\nSpeaker 1: yo");

    // Words are counted between any white space, ASCII's or beyond it, however it falls in the text.
    struct Case {
        std::string separator;
        std::string edges;
    };
    const std::vector<Case> spacings{{" ", ""},        {"\t", " "},     {"\n", "\r\n"}, {"\r\n", "\t "},
                                     {"\v\f", "    "}, {"  \t  ", "\n"}, {"\u00A0", ""}, {" \u2003 ", " "}};
    for (const Case& spacing : spacings) {
        for (const int wanted : {249, 250, 251}) {
            std::string text = spacing.edges;
            for (int index = 0; index < wanted - 1; ++index) {
                // Word lengths cycle from 1 to 11 letters, so a count that relied on a regular
                // spacing of words would come out wrong.
                text += "w" + std::string(static_cast<std::size_t>(index % 11), 'x') + spacing.separator;
            }
            text += "end" + spacing.edges;
            // "more" adds one word. 249 and 1 make 250, which fits one window; 250 and 1 make 251,
            // which needs two. Miscounting by a single word at an edge or a double separator would
            // shift this border.
            const std::size_t windows = Ask::windows({turn(0, text), turn(1'000, "more")}).size();
            EXPECT_EQ(windows, wanted >= 250 ? 2U : 1U)
                << wanted << " words apart by " << ::testing::PrintToString(spacing.separator);
        }
    }
}

Meeting meeting(std::string title, std::vector<std::string> attendees = {}) {
    Meeting made;
    made.id = platform::UUID::random();
    made.title = std::move(title);
    made.attendees = std::move(attendees);
    // The start of a local day, so the passages show "2025-03-14" in whatever time zone the test
    // runs. The 4,000 s length leaves room for the latest segment used here, at 3,725 s.
    made.startedAt = *Ask::startOfLocalDay("2025-03-14");
    made.endedAt = made.startedAt.addingSeconds(4'000);
    made.state = Meeting::State::ready;
    made.you.audioURL = "/data/Meetings/" + made.id.uuidString() + "-you.wav";
    made.others.audioURL = "/data/Meetings/" + made.id.uuidString() + "-others.wav";
    return made;
}

// Consecutive speech of one voice merges into one turn, so speakers alternate here.
Segment spoken(const Meeting& owner, std::int64_t startMs, std::string text, Channel channel = Channel::you) {
    // Braces evaluate their members from left to right, so `text` is copied into the segment
    // before it is moved into the word. The whole line forms a single `Word`, even when it holds
    // several.
    return Segment{platform::UUID::random(),
                   owner.id,
                   channel,
                   startMs,
                   startMs + 1'000,
                   text,
                   {Word{std::move(text), startMs, startMs + 1'000}}};
}

// `madeFor` is the revision the enhancement was written for and `revision` the one the notes are
// at now. The enhancement counts as current when the two are equal.
MeetingNotes enhanced(const Meeting& owner, std::string markdown, std::int64_t madeFor,
                      std::int64_t revision) {
    return MeetingNotes{owner.id,
                        "mine",
                        revision,
                        MeetingNotes::Enhancement::Done{std::move(markdown), platform::Date(), madeFor},
                        {}};
}

TEST(AskRetrievalTests, PassagesAreTheTwoBestWindowsAndCurrentNotes) {
    Meeting owner = meeting("Weekly");
    // The segments lie more than 90 s apart and give three windows, scoring 1, 2 and 3 for
    // "budget".
    std::vector<Segment> segments{spoken(owner, 0, "budget"),
                                  spoken(owner, 100'000, "budget budgets plan", Channel::others),
                                  spoken(owner, 3'725'000, "budget budgets budgeting")};
    std::vector<Ask::Passage> found =
        Ask::passages(owner, segments, {}, enhanced(owner, "The budget.", 2, 2), {"budget"});
    // The window scoring 1 is dropped, while the notes with the same score stay: the limit of two
    // applies to windows, and notes come on top.
    ASSERT_EQ(found.size(), 3u);
    // 3,725,000 ms are 3,725 s, or 62 minutes and 5 seconds; minutes run past 60 without turning
    // into hours.
    EXPECT_EQ(found[0], (Ask::Passage{owner.id, "Weekly", "2025-03-14", "62:05", 3'725'000,
                                      "You: budget budgets budgeting", 3}));
    EXPECT_EQ(found[1].at, "1:40");
    EXPECT_EQ(found[2],
              (Ask::Passage{owner.id, "Weekly", "2025-03-14", "notes", std::nullopt, "The budget.", 1}));

    // Notes made for an older revision count neither as a passage nor in the fallback.
    EXPECT_EQ(Ask::passages(owner, segments, {}, enhanced(owner, "The budget.", 3, 4), {"budget"}).size(),
              2u);
}

// A passage is cut after whole characters: a line break (CR LF), a flag (two code points) or a letter
// with its accent is never split, and text shorter than the limit is kept whole.
TEST(AskRetrievalTests, APassageIsCutAfterWholeCharacters) {
    Meeting owner = meeting("Sync", {});
    const std::string flag = "\U0001F1EB\U0001F1F7";
    // Nine characters: "a", CR LF, "budget" and a space.
    std::string markdown = "a\r\nbudget ";
    std::string expected = markdown;
    for (std::size_t index = 0; index < Ask::maximumPassageCharacters; ++index) {
        // The three kinds alternate, so two flags never touch. Side by side, their code points
        // could be paired in more than one way.
        const std::string character = index % 3 == 0 ? flag : index % 3 == 1 ? "e\u0301" : "\r\n";
        markdown += character;
        // The prefix already takes nine characters, so `expected` stops at exactly the limit while
        // `markdown` runs nine past it.
        if (index + 9 < Ask::maximumPassageCharacters) {
            expected += character;
        }
    }
    // The second pair feeds in text of exactly the limit, which must come back unchanged.
    for (const auto& [notes, text] : {std::pair{markdown, expected}, std::pair{expected, expected}}) {
        // Without segments the notes are the one source, and "budget" near their beginning makes
        // them match.
        const std::vector<Ask::Passage> found =
            Ask::passages(owner, {}, {}, enhanced(owner, notes, 1, 1), {"budget"});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, text);
    }
}

TEST(AskRetrievalTests, AMatchingTitleOrAttendeeFallsBackOnTheFirstWindow) {
    Meeting owner = meeting("Budget sync", {"Ann Lee"});
    // Neither segment contains a keyword, so the match can come from the title and the attendee
    // alone.
    std::vector<Segment> segments{spoken(owner, 0, words(600)),
                                  spoken(owner, 200'000, "later", Channel::others)};
    std::vector<Ask::Passage> found =
        Ask::passages(owner, segments, {}, MeetingNotes{owner.id}, {"budget", "lee"});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].at, "0:00");
    // One point for "Budget" in the title and one for "Lee" among the attendees.
    EXPECT_EQ(found[0].score, 2);
    // The text is plain ASCII, so its size in bytes equals its number of characters.
    EXPECT_EQ(found[0].text.size(), Ask::maximumPassageCharacters);

    // Current notes go before the first window in the fallback, even though their own text does
    // not match.
    EXPECT_EQ(Ask::passages(owner, segments, {}, enhanced(owner, "Notes", 1, 1), {"budget"}).at(0).at,
              "notes");
    // The title matches, but there is neither transcript nor notes to quote, so no passage
    // results.
    EXPECT_TRUE(Ask::passages(owner, {}, {}, MeetingNotes{owner.id}, {"budget"}).empty());
    EXPECT_TRUE(Ask::passages(owner, segments, {}, MeetingNotes{owner.id}, {"roadmap"}).empty());
}

class AskRetrieveTests : public ::testing::Test {
protected:
    AskRetrieveTests() : store_(folder_.path() / "data") {}

    Meeting stored(Meeting record, const std::vector<std::string>& lines) {
        // The meeting goes in before its segments, which refer to it by id.
        store_.insert(record);
        std::vector<Segment> segments;
        for (std::size_t index = 0; index < lines.size(); ++index) {
            // Lines are 100 s apart, more than a window may span, so every line becomes a window
            // of its own and can be scored separately.
            segments.push_back(spoken(record, static_cast<std::int64_t>(index) * 100'000, lines[index],
                                      index % 2 == 0 ? Channel::you : Channel::others));
        }
        // Segments are committed one channel at a time, so the alternating lines are sorted out
        // first. A meeting with a single line commits an empty list for the other channel.
        for (Channel channel : {Channel::you, Channel::others}) {
            std::vector<Segment> ofChannel;
            std::copy_if(segments.begin(), segments.end(), std::back_inserter(ofChannel),
                         [&](const Segment& each) { return each.channel == channel; });
            store_.commitSegments(ofChannel, channel, 1'000'000);
        }
        return record;
    }

    std::vector<Ask::Passage> retrieve(std::vector<AskSearch> searches, bool retryBare = false,
                                       std::optional<platform::UUID> excluding = std::nullopt) {
        return Ask::retrieve(searches, store_, retryBare, excluding);
    }

    // Declared before the store, so the folder exists when the store opens and is removed after
    // the store is gone. Each test gets a new fixture and with it an empty store.
    testing::TemporaryDirectory folder_;
    Store store_;
};

TEST_F(AskRetrieveTests, DayBoundsIncludeTheWholeNamedDay) {
    Meeting late = meeting("Late");
    // One minute before the next midnight, against exactly that midnight for the other meeting.
    // The pair shows that the closing day counts in full and that its end is exclusive.
    late.startedAt = Ask::startOfLocalDayAfter("2025-03-14")->addingSeconds(-60);
    Meeting next = meeting("Next");
    next.startedAt = *Ask::startOfLocalDayAfter("2025-03-14");
    stored(late, {"budget talk"});
    stored(next, {"budget talk"});

    std::vector<Ask::Passage> found = retrieve({AskSearch{"budget", "2025-03-14", "2025-03-14"}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].meetingTitle, "Late");
    // No days this time: part of a title is enough for the filter, and "ext" occurs in "Next" but
    // not in "Late".
    EXPECT_EQ(retrieve({AskSearch{"budget", std::nullopt, std::nullopt, "ext"}}).at(0).meetingTitle, "Next");
}

TEST_F(AskRetrieveTests, ABareRetryOnlyForFilteredSearchesWhenAsked) {
    stored(meeting("Planning"), {"budget talk"});
    // The stored meeting is from 2025, so this first day shuts it out although its words match.
    const AskSearch dated{"budget", "2030-01-01"};
    EXPECT_TRUE(retrieve({dated}).empty());
    // The retry drops the filter and searches for "budget" alone, which finds the meeting.
    EXPECT_EQ(retrieve({dated}, true).size(), 1u);
    // This search has no filter to drop, so a retry has nothing else to try.
    EXPECT_TRUE(retrieve({AskSearch{"roadmap"}}, true).empty());
    EXPECT_TRUE(retrieve({AskSearch{"the of a"}}, true).empty());
    EXPECT_TRUE(retrieve({}).empty());
}

TEST_F(AskRetrieveTests, MergesRepeatsExcludesAMeetingAndKeepsTheTwelveBest) {
    Meeting best = stored(meeting("Alpha"), {"budget budgets budgeting review"});
    for (int index = 0; index < 4; ++index) {
        // All three lines contain "budget", one more than the two windows a search takes from a
        // meeting.
        stored(meeting("Other " + std::to_string(index)), {"budget", "review budget", "budget again"});
    }
    // The same window found twice keeps its higher score.
    std::vector<Ask::Passage> twice = retrieve({AskSearch{"review"}, AskSearch{"budget review"}});
    auto alpha = std::find_if(twice.begin(), twice.end(),
                              [&](const Ask::Passage& passage) { return passage.meetingID == best.id; });
    ASSERT_NE(alpha, twice.end());
    // The first search gives this window 1 point for "review"; the second gives 4, three words
    // beginning with "budget" and one "review". The scores are not added up to 5.
    EXPECT_EQ(alpha->score, 4);
    EXPECT_EQ(std::count_if(twice.begin(), twice.end(),
                            [&](const Ask::Passage& passage) { return passage.meetingID == best.id; }),
              1);
    EXPECT_EQ(twice.front().meetingID, best.id);

    std::vector<Ask::Passage> excluded = retrieve({AskSearch{"budget"}}, false, best.id);
    // Four meetings remain with two windows each; the third matching line of each is left out.
    EXPECT_EQ(excluded.size(), 8u);
    EXPECT_TRUE(std::none_of(excluded.begin(), excluded.end(),
                             [&](const Ask::Passage& passage) { return passage.meetingID == best.id; }));

    // Five meetings of up to two passages per search, over two searches that find
    // different windows: more than twelve, cut to twelve, best first.
    std::vector<Ask::Passage> many = retrieve({AskSearch{"budget"}, AskSearch{"again review"}});
    // At most 13 different windows exist: one in "Alpha" and three in each of the other four
    // meetings.
    EXPECT_EQ(many.size(), Ask::maximumPassages);
    EXPECT_TRUE(
        std::is_sorted(many.begin(), many.end(), [](const Ask::Passage& first, const Ask::Passage& second) {
            // Equal scores pass in any order, since only a lower score ahead of a higher one
            // breaks the sorting.
            return first.score > second.score;
        }));
}

} // namespace
} // namespace tamsel
