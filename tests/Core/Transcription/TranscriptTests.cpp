/*
 * Checks how Transcript turns the segments of two channels into readable text: which microphone
 * words are dropped as echoes of the call, how the rest join into turns, which speaker a call word
 * gets and what Markdown comes out. The helpers build segments whose words, stored text and times
 * can be made to disagree, so that a test shows which of them is read. turns() drops echoes as
 * dedupe() does, so some tests send the same segments through both. All times are in milliseconds.
 */
#include "Core/Transcription/Transcript.h"

#include <gtest/gtest.h>

#include <limits>

#include "Core/Transcription/TurnMerger.h"
#include "Platform/Text/DateFormatter.h"

namespace tamsel {
namespace {

using Channel = Segment::Channel;
using Turn = TranscriptTurn;

const platform::UUID meetingID = platform::UUID::random();

// The times come from the first and last word as listed, not from the earliest and latest, so
// words out of order need spanning(). No words give an empty text from 0 to 0.
Segment segment(Channel channel, std::vector<Word> words) {
    std::string text;
    for (const Word& word : words) {
        text += (text.empty() ? "" : " ") + word.text;
    }
    std::int64_t start = words.empty() ? 0 : words.front().startMs;
    std::int64_t end = words.empty() ? 0 : words.back().endMs;
    return Segment{platform::UUID::random(), meetingID, channel, start, end, text, std::move(words)};
}

// Sets the times apart from the words, so a segment can reach beyond its words or list them out of
// order. The text is still made from the words.
Segment spanning(Channel channel, std::int64_t startMs, std::int64_t endMs, std::vector<Word> words) {
    Segment made = segment(channel, std::move(words));
    made.startMs = startMs;
    made.endMs = endMs;
    return made;
}

Segment wordless(Channel channel, std::int64_t startMs, std::int64_t endMs, std::string text) {
    return Segment{platform::UUID::random(), meetingID, channel, startMs, endMs, std::move(text), {}};
}

// Keeps the order of the segments, so comparing its result also checks how they are sorted.
std::vector<std::string> texts(const std::vector<Segment>& segments) {
    std::vector<std::string> result;
    for (const Segment& kept : segments) {
        result.push_back(kept.text);
    }
    return result;
}

TEST(TranscriptTests, TimeLabelsAreMinutesAndSeconds) {
    EXPECT_EQ(Transcript::mmss(0), "0:00");
    EXPECT_EQ(Transcript::mmss(59'999), "0:59");
    // Minutes don't roll over into hours: 3,723 seconds are 62 minutes and 3 seconds. Part of a
    // second is cut off, not rounded, as 0:59 above shows.
    EXPECT_EQ(Transcript::mmss(3'723'000), "62:03");
    EXPECT_EQ(Transcript::mmss(43'200'000), "720:00");
    EXPECT_EQ(Transcript::mmss(std::numeric_limits<std::int64_t>::max()), "153722867280912:55");
    // The key by which words are compared: lower case, without punctuation or spaces, so "Okay,"
    // can match "okay".
    EXPECT_EQ(Transcript::normalize("Don't!"), "don't");
    EXPECT_EQ(Transcript::normalize("New York"), "newyork");
}

TEST(TranscriptTests, AMicrophoneWordIsAnEchoOnlyWithinTheWindow) {
    // The starts are 400 ms and 600 ms apart, on either side of the 500 ms window. In the second
    // case the call word begins just 300 ms after the microphone word ends, so that gap is not
    // what is measured.
    for (const auto& [othersStart, expected] :
         {std::pair{10'400, "great"}, std::pair{10'600, "Okay, great"}}) {
        std::vector<Segment> segments{
            segment(Channel::you, {{"Okay,", 10'000, 10'300}, {"great", 20'000, 20'300}}),
            segment(Channel::others, {{"okay", othersStart, othersStart + 200}}),
        };
        EXPECT_EQ(texts(Transcript::dedupe(segments, 500)), (std::vector<std::string>{expected, "okay"}))
            << othersStart;
    }
}

// A segment's words are looked up among the call words near any of them, whatever order they are stored in.
TEST(TranscriptTests, EachMicrophoneWordIsCheckedWhateverOrderTheSegmentListsThem) {
    // "okay" must be found although it is listed after a word 20 seconds later. In the second
    // segment the call's "well" is near "so" but 14,400 ms from the microphone's "well", so
    // nothing is dropped.
    const std::vector<Segment> segments{
        spanning(Channel::you, 9'000, 31'000, {{"later", 30'000, 30'300}, {"okay", 10'000, 10'300}}),
        spanning(Channel::you, 40'000, 60'000, {{"so", 59'000, 59'100}, {"well", 45'000, 45'100}}),
        segment(Channel::others, {{"OKAY", 10'400, 10'600}}),
        segment(Channel::others, {{"well", 59'400, 59'500}}),
    };
    // Sorted by time whatever the order given. "later" comes before "OKAY" though it was said at
    // 30,000, which fits its segment's start at 9,000.
    EXPECT_EQ(texts(Transcript::dedupe(segments, 500)),
              (std::vector<std::string>{"later", "OKAY", "so well", "well"}));
    const std::vector<Turn> turns = Transcript::turns(segments, {}, {});
    ASSERT_EQ(turns.size(), 4U);
    EXPECT_EQ(turns[0].text, "later");
    EXPECT_EQ(turns[2].text, "so well");
}

TEST(TranscriptTests, AMostlyEchoedSegmentUnderCallSpeechIsDropped) {
    // Half of the words are echoes; the call covers 80 % of the segment, then 79 %.
    const std::vector<std::pair<std::int64_t, std::vector<std::string>>> cases{{200, {"hello"}},
                                                                               {210, {"there", "hello"}}};
    for (const auto& [coveredFrom, expected] : cases) {
        // "hello" is an echo and "there" is not. Call speech from 200 to 1,000 covers 800 of 1,000
        // ms, which also takes "there" away; from 210 it covers 790 and "there" stays. The
        // coverage goes by the segment's times, as the call's word lies before both starts.
        std::vector<Segment> segments{
            spanning(Channel::you, 0, 1000, {{"hello", 0, 100}, {"there", 500, 600}}),
            spanning(Channel::others, coveredFrom, 1000, {{"hello", 100, 150}}),
        };
        EXPECT_EQ(texts(Transcript::dedupe(segments, 500)), expected) << coveredFrom;
    }
}

TEST(TranscriptTests, CoverageCountsALongCallSpanBehindAShortOne) {
    // The long span starts first and reaches over the whole segment; a short one lies
    // in between and ends before the segment.
    std::vector<Segment> segments{
        spanning(Channel::others, 0, 10'000, {{"right", 5'100, 5'200}}),
        spanning(Channel::others, 100, 200, {{"yes", 100, 200}}),
        spanning(Channel::you, 5'000, 6'000, {{"right", 5'000, 5'300}, {"so", 5'400, 5'500}}),
    };
    EXPECT_EQ(texts(Transcript::dedupe(segments, 500)), (std::vector<std::string>{"right", "yes"}));
}

TEST(TranscriptTests, AMicrophoneSegmentReadsAsItsWordsWhetherOrNotItLostAny) {
    // Stored texts that differ from the words show which one is read; the call's keys are made
    // beyond ASCII too.
    Segment untouched = segment(Channel::you, {{"Budget", 0, 300}, {"first", 400, 600}});
    untouched.text = "stored text";
    // The call says "CAFÉ" 100 ms later, so this word is dropped just if case is ignored for
    // letters beyond ASCII too.
    Segment echoed = segment(Channel::you, {{"Caf\u00E9,", 20'000, 20'300}, {"then", 20'400, 20'600}});
    echoed.text = "other stored text";
    const std::vector<Segment> segments{
        untouched,
        echoed,
        segment(Channel::others, {{"\u00C7a", 19'000, 19'100}, {"CAF\u00C9", 20'100, 20'200}}),
    };
    EXPECT_EQ(texts(Transcript::dedupe(segments, 500)),
              (std::vector<std::string>{"Budget first", "\u00C7a CAF\u00C9", "then"}));
    // The last turn starts at 20,400, where the word that is left begins, not at 20,000 where its
    // segment did.
    EXPECT_EQ(Transcript::turns(segments, {}, {}),
              (std::vector<Turn>{Turn{Channel::you, std::nullopt, 0, 600, "Budget first"},
                                 Turn{Channel::others, std::nullopt, 19'000, 20'200, "\u00C7a CAF\u00C9"},
                                 Turn{Channel::you, std::nullopt, 20'400, 20'600, "then"}}));
}

TEST(TranscriptTests, WordlessSegmentsVanishOnTheMicrophoneAndStayOnTheCall) {
    // A microphone segment reads as its words, so without them it has nothing to show. A call
    // segment without words falls back on its stored text.
    std::vector<Segment> segments{wordless(Channel::you, 0, 500, "lost"),
                                  wordless(Channel::others, 1'000, 2'000, "kept text")};
    EXPECT_EQ(Transcript::turns(segments, {}, {}),
              (std::vector<Turn>{Turn{Channel::others, std::nullopt, 1'000, 2'000, "kept text"}}));
}

TEST(TranscriptTests, SameSpeakerSpeechMergesAcrossAnyGap) {
    // The second segment starts 599,500 ms after the first one ends, with nobody else speaking in
    // between.
    std::vector<Segment> segments{segment(Channel::others, {{"first", 0, 500}}),
                                  segment(Channel::others, {{"second", 600'000, 600'500}})};
    const Turn merged{Channel::others, std::nullopt, 0, 600'500, "first second"};
    EXPECT_EQ(Transcript::turns(segments, {}, {}), std::vector<Turn>{merged});

    Turn labelled = merged;
    labelled.speaker = 1;
    // Two separate diarizer turns with the same speaker still make one turn: the speaker counts,
    // not the turn the words were found in.
    EXPECT_EQ(Transcript::turns(segments, {}, {SpeakerTurn{1, 0, 1'000}, SpeakerTurn{1, 599'000, 601'000}}),
              std::vector<Turn>{labelled});
}

// A turn's raw text is its words with a space before each but the first with text, and one before a
// segment that goes on with the turn.
TEST(TranscriptTests, ARawTurnJoinsItsWordsAsTheyCome) {
    // The merger is used directly here, since turns() would tidy the text and hide the spacing.
    // `turns` goes into each add() so that a segment can carry on the last turn.
    TurnMerger merger({});
    std::vector<Turn> turns;
    // The first word is empty and adds nothing, then comes "first". The empty third word adds just
    // its space and "second" adds another, hence the two spaces in the expected text. The turn
    // still starts at 0, with the empty word.
    merger.add(segment(Channel::others, {{"", 0, 10}, {"first", 20, 30}, {"", 40, 50}, {"second", 60, 70}}),
               turns);
    merger.add(segment(Channel::others, {{"third", 80, 90}, {"fourth", 100, 110}}), turns);
    merger.add(segment(Channel::you, {{"mine", 120, 130}}), turns);
    EXPECT_EQ(turns,
              (std::vector<Turn>{Turn{Channel::others, std::nullopt, 0, 110, "first  second third fourth"},
                                 Turn{Channel::you, std::nullopt, 120, 130, "mine"}}));
}

TEST(TranscriptTests, WordsGoToTheTurnAroundThemOrNearbyOrKeepThePreviousSpeaker) {
    // Worked out from each word's midpoint. "near" at 7,050 is 1,050 ms after speaker 0 and 950 ms
    // before speaker 1, so it goes to 1. "far" at 20,050 has no turn within reach and keeps
    // speaker 1, so both words form one turn.
    std::vector<Segment> segments{segment(Channel::others, {{"lost", 0, 100},
                                                            {"one", 5'000, 5'100},
                                                            {"near", 7'000, 7'100},
                                                            {"far", 20'000, 20'100},
                                                            {"two", 30'000, 30'100}})};
    // A speaker of -1 names nobody: "lost" lies inside that turn and still gets no speaker.
    std::vector<SpeakerTurn> speakerTurns{
        {-1, 0, 100}, {0, 4'000, 6'000}, {1, 8'000, 9'000}, {2, 29'000, 31'000}};
    EXPECT_EQ(Transcript::turns(segments, {}, speakerTurns),
              (std::vector<Turn>{Turn{Channel::others, std::nullopt, 0, 100, "lost"},
                                 Turn{Channel::others, 0, 5'000, 5'100, "one"},
                                 Turn{Channel::others, 1, 7'000, 20'100, "near far"},
                                 Turn{Channel::others, 2, 30'000, 30'100, "two"}}));
    EXPECT_EQ(Turn{Channel::others}.label(), "Others");
    // Speakers count from 0 in the data and from 1 in the label. On the microphone the number is
    // ignored.
    EXPECT_EQ((Turn{Channel::others, 0}).label(), "Speaker 1");
    EXPECT_EQ((Turn{Channel::you, 3}).label(), "You");
}

// Ordered turns, as the diarizer writes them, and lists that are not: touching and empty
// turns, equal distances before and after, and overlaps where the listed order decides.
TEST(TranscriptTests, AWordsSpeakerIsTheSameHoweverTheTurnsAreListed) {
    const std::vector<SpeakerTurn> ordered{{0, 1'000, 2'000}, {1, 2'000, 3'000}, {2, 3'000, 3'000},
                                           {3, 5'000, 6'000}, {4, 8'000, 8'000}, {5, 8'000, 9'000}};
    struct Case {
        std::vector<SpeakerTurn> turns;
        std::int64_t midpoint;
        std::optional<std::int64_t> speaker;
    };
    // A turn holds its start but not its end. Outside all turns the nearest one within 1,000 ms
    // wins, and on a tie the one listed first. Turns of speaker -1 are passed over: 3,500 lies
    // inside one, yet goes to speaker 4, who starts 500 ms later.
    const std::vector<Case> cases{
        {ordered, 1'500, 0},
        {ordered, 2'000, 1}, // a turn's end belongs to the next one
        {ordered, 3'000, 1}, // two turns end here: the earlier listed
        {ordered, 4'000, 1}, // as far from the turn before as from the one after
        {ordered, 4'001, 3}, // nearer the turn after
        {ordered, 7'000, 3}, // an empty turn after, equally far
        {ordered, 8'000, 5}, // around it, not the empty turn starting with it
        {ordered, 9'500, 5},
        {ordered, 10'000, 5}, // 1000 ms away is within reach
        {ordered, 10'001, std::nullopt},
        {ordered, 600, 0},
        {ordered, -5'000, std::nullopt},
        {{{1, 0, 10'000}, {2, 2'000, 3'000}}, 2'500, 1},
        {{{2, 2'000, 3'000}, {1, 0, 10'000}}, 2'500, 2},
        {{{-1, 0, 5'000}, {4, 4'000, 4'500}}, 1'000, std::nullopt},
        {{{-1, 0, 5'000}, {4, 4'000, 4'500}}, 3'500, 4},
        {{{3, 5'000, 6'000}, {1, 1'000, 3'000}}, 4'000, 3}, // unordered: the earlier listed wins
    };
    for (const Case& c : cases) {
        // The word lasts 1 ms, so its midpoint in whole milliseconds is its start; the tie at
        // 4,000 depends on that. It is the only word, so there is no previous speaker to fall back
        // on.
        const std::vector<Segment> segments{segment(Channel::others, {{"word", c.midpoint, c.midpoint + 1}})};
        EXPECT_EQ(Transcript::turns(segments, {}, c.turns).at(0).speaker, c.speaker) << c.midpoint;
    }
}

TEST(TranscriptTests, TurnTextLosesFillersAndTakesTheVocabulary) {
    // Having no words, the segment is read from its text. "um," goes together with its comma, and
    // "we" then gets the capital of a first word.
    std::vector<Segment> segments{wordless(Channel::others, 0, 1'000, "um, we use zentra fold daily")};
    std::vector<VocabularyEntry> entries{{platform::UUID::random(), "Zentrafold", "zentra fold"}};
    EXPECT_EQ(Transcript::turns(segments, entries, {}).at(0).text, "We use Zentrafold daily");
}

TEST(TranscriptTests, MarkdownLaysOutTheMeeting) {
    Meeting meeting;
    meeting.id = meetingID;
    meeting.title = "Budget review";
    meeting.startedAt = platform::Date::fromMillisecondsSince1970(1'741'944'300'000);
    // The half second is there to be cut off: 1,805.5 s show as 30:05.
    meeting.endedAt = meeting.startedAt.addingSeconds(1'805.5);
    meeting.attendees = {"Ann", "Bo"};
    std::vector<Segment> segments{segment(Channel::you, {{"Hello", 1'000, 1'500}}),
                                  segment(Channel::others, {{"Hi", 65'000, 65'500}}),
                                  segment(Channel::you, {{"Bye", 120'000, 120'500}})};
    // Made with the formatter instead of written out, so the test doesn't depend on the machine's
    // locale or time zone.
    const std::string dateLine = platform::DateFormatter(platform::DateFormatter::Style::longStyle,
                                                         platform::DateFormatter::Style::shortStyle)
                                     .string(meeting.startedAt);

    EXPECT_EQ(Transcript::markdown(meeting, segments, std::string("- agenda"), {}, {}, {"Status line"},
                                   std::nullopt),
              "# Budget review\n" + dateLine +
                  " \u00B7 30:05\n"
                  "With: Ann, Bo\n"
                  "Status line\n"
                  "\n## Notes\n- agenda\n"
                  "\n## Transcript\n"
                  "\n**You** (0:01)\nHello\n"
                  "\n**Others** (1:05)\nHi\n"
                  "\n**You** (2:00)\nBye\n");

    // Both bounds are inclusive.
    EXPECT_TRUE(
        Transcript::markdown(meeting, segments, std::nullopt, {}, {}, {}, Transcript::Range{1'500, 65'000})
            .ends_with("\n## Transcript\n\n**You** (0:01)\nHello\n\n**Others** (1:05)\nHi\n"));
    // A range without an end runs to the end of the meeting. The last turn is over at 120,500, so
    // none is left, and a sentence takes their place.
    EXPECT_TRUE(Transcript::markdown(meeting, segments, std::nullopt, {}, {}, {}, Transcript::Range{200'000})
                    .ends_with("\n## Transcript\n\nNo speech in this range.\n"));

    meeting.endedAt.reset();
    meeting.attendees.clear();
    // Each missing part takes its line along: no end, no duration; no attendees, no "With"; notes
    // of nothing but white space, no section. Without a range, an empty transcript is just its
    // heading.
    EXPECT_EQ(Transcript::markdown(meeting, {}, std::string(" \n\t\n"), {}, {}, {}, std::nullopt),
              "# Budget review\n" + dateLine + "\n\n## Transcript\n");
}

// The markdown finishes only the turns it shows, straight into the document; each reads as `turns` gives it,
// fillers out and the vocabulary in, a term longer than the words it replaces included.
TEST(TranscriptTests, MarkdownShowsEachTurnAsTurnsFinishesIt) {
    Meeting meeting;
    meeting.title = "Sync";
    // One word every 100 ms from `startMs`.
    const auto spoken = [](Channel channel, std::int64_t startMs, const std::string& text) {
        std::vector<Word> words;
        for (std::size_t begin = 0; begin < text.size();) {
            // The last word has no space after it, so find() gives npos and min() turns that into
            // the text's length. `begin` then passes the end and the loop stops.
            const std::size_t end = std::min(text.find(' ', begin), text.size());
            // The count is read before the word is added: "um, we" gives "um," from 0 to 80 and
            // "we" from 100 to 180.
            const auto at = startMs + 100 * static_cast<std::int64_t>(words.size());
            words.push_back(Word{text.substr(begin, end - begin), at, at + 80});
            begin = end + 1;
        }
        return segment(channel, std::move(words));
    };
    const std::vector<Segment> segments{
        spoken(Channel::you, 0, "um, we use zentra fold daily"),
        spoken(Channel::others, 2'000, "uh ok ok. um so z f works"),
        spoken(Channel::you, 4'000, "Hmm."),
        spoken(Channel::others, 6'000, "the the Zentrafold, uh, is zentrafolds"),
    };
    const std::vector<VocabularyEntry> entries{{platform::UUID::random(), "Zentrafold", "zentra fold"},
                                               {platform::UUID::random(), "Zentrafold Pro", "z f"}};
    // The range leaves out the first turn, which ends at 580, and takes in the last, which starts
    // at 6,000 and runs past the range's end at 6,500. A turn that is partly inside is shown
    // whole.
    for (const std::optional<Transcript::Range>& range :
         {std::optional<Transcript::Range>(), std::optional<Transcript::Range>({1'500, 6'500})}) {
        std::string expected;
        for (const Turn& turn : Transcript::turns(segments, entries, {})) {
            if (!range || (turn.endMs >= range->fromMs && turn.startMs <= *range->toMs)) {
                expected += "\n**" + turn.label() + "** (" + Transcript::mmss(turn.startMs) + ")\n" +
                            turn.text + "\n";
            }
        }
        const std::string markdown =
            Transcript::markdown(meeting, segments, std::nullopt, entries, {}, {}, range);
        // 15 is the length of the heading with its two line breaks. Each turn brings its own blank
        // line, so the comparison starts right behind it.
        EXPECT_EQ(markdown.substr(markdown.find("\n## Transcript\n") + 15), expected);
    }
    // Written out because the loop compares two results of the same code and would miss an error
    // they share. The fillers go, "ok ok" becomes one word, both sentences get a capital and "z f"
    // grows into the longer term.
    EXPECT_EQ(Transcript::turns(segments, entries, {}).at(1).text, "Ok. So Zentrafold Pro works");
}

} // namespace
} // namespace tamsel
