/*
 * Pins how the raw text of an answer becomes what a chat row shows: runs of plain text and
 * citation chips, lines and bullets, citation links, titles and the offer to try again. The text
 * cases first resolve markers through Chat::citations, against a meeting, its turns and its
 * passages, and then hand the same line and the resulting list to ChatAnswer::answerText. A chip
 * carries its position in that list, and citationIndex accepts a link only when its number fits a
 * list of the given size.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Core/Cloud/ChatCitationMarkup.h"
#include "TamselVoice/State/Chat/ChatAnswer.h"

namespace tamsel::app {
namespace {

using AnswerRun = ChatAnswer::Run;

// Expected in front of a chip where the source had a space, so that a line break can't part the
// chip from the word before it.
const std::string nbsp = "\u00A0";

// A meeting with one turn at 12:04 and passages 1, 3 and 9 of another meeting.
struct AnswerFixture {
    AnswerFixture() {
        meeting.id = platform::UUID::random();
        meeting.title = "Weekly sync";
        // 724000 ms is 724 s, or 12 minutes and 4 seconds, so this is the turn that [12:04]
        // resolves to.
        turns.push_back({Segment::Channel::others, std::nullopt, 724000, 730000, "We ship Friday."});
        const platform::UUID other = platform::UUID::random();
        passages.push_back({1, other, "Planning", "12:04", 724000});
        // With no start time the chip shows the title alone, "Retro", while passage 1 joins its
        // title and moment. [P9] finds no entry in this list, which the vanishing case relies on.
        passages.push_back({3, other, "Retro", "notes", std::nullopt});
    }
    std::vector<ChatCitation> citations(const std::string& answer, bool withTurns = true) const {
        return Chat::citations(answer, meeting, withTurns ? turns : std::vector<TranscriptTurn>{}, passages);
    }
    // The citations come from the very line being rendered, so chip positions start at 0 in each
    // case.
    std::vector<AnswerRun> runs(const std::string& line, bool withTurns = true) const {
        return ChatAnswer::answerText(line, citations(line, withTurns));
    }

    Meeting meeting;
    std::vector<TranscriptTurn> turns;
    std::vector<ChatPassage> passages;
};

TEST(ChatAnswerTest, MarkersBecomeChipsKeptOnTheLineOfTheWordBefore) {
    const AnswerFixture fixture;
    struct RunCase {
        const char* name;
        std::string line;
        std::vector<AnswerRun> runs;
    };
    // In the first case P1 and P3 become citations 0 and 1. The space before the bracket turns
    // non-breaking, a plain space parts the two chips, and the space before the stop is dropped. A
    // repeated marker reuses its citation, so both "Your notes" chips carry 0.
    const std::vector<RunCase> cases{
        {"a bracket listing two passages",
         "We agreed [P1, P3] .",
         {{"We agreed" + nbsp, {}}, {"Planning \u00B7 12:04", 0}, {" ", {}}, {"Retro", 1}, {".", {}}}},
        {"a transcript moment", "See [12:04].", {{"See" + nbsp, {}}, {"12:04", 0}, {".", {}}}},
        {"chips apart by a space", "[P1] [P3]", {{"Planning \u00B7 12:04", 0}, {nbsp, {}}, {"Retro", 1}}},
        {"chips written together", "[P1][P3]", {{"Planning \u00B7 12:04", 0}, {" ", {}}, {"Retro", 1}}},
        {"other bracketed text stays", "[see below]", {{"[see below]", {}}}},
        {"an unresolved passage vanishes", "Per [P9], yes", {{"Per, yes", {}}}},
        {"markdown as typed", "**x** and _y_", {{"**x** and _y_", {}}}},
        {"the same marker twice",
         "[notes] and [notes]",
         {{"Your notes", 0}, {" and" + nbsp, {}}, {"Your notes", 0}}},
        {"spaces and tabs tidied", "  One \t two  ,three ", {{"One two,three", {}}}},
    };
    for (const RunCase& item : cases) {
        EXPECT_EQ(fixture.runs(item.line), item.runs) << item.name;
    }
    // Without the turn the moment is no citation: the marker goes with the space before the stop.
    EXPECT_EQ(fixture.runs("See [12:04].", false), (std::vector<AnswerRun>{{"See.", {}}}));
}

TEST(ChatAnswerTest, LinesSplitAtLineFeedsAndOnlyHyphenOrAsteriskWithASpaceMakeBullets) {
    using Line = ChatAnswer::Line;
    // The empty line yields no entry, and the indent before the hyphen and the tab after "other"
    // are trimmed. Markers stay in the text, since lines only splits.
    EXPECT_EQ(ChatAnswer::lines("Line one\n\n  - item [notes]\n* other\t"),
              (std::vector<Line>{{false, "Line one"}, {true, "item [notes]"}, {true, "other"}}));
    EXPECT_EQ(ChatAnswer::lines("-item"), (std::vector<Line>{{false, "-item"}}));
    EXPECT_TRUE(ChatAnswer::lines("").empty());
}

TEST(ChatAnswerTest, OnlyCitationLinksOfTheRowsOwnListResolve) {
    EXPECT_EQ(ChatAnswer::citationLink(3), "tamsel-chat://citation/3");
    struct LinkCase {
        const char* url;
        std::optional<std::size_t> index;
    };
    // The number is parsed leniently enough to take a plus sign, but the scheme is matched by
    // case.
    const LinkCase cases[] = {
        {"tamsel-chat://citation/0", 0},
        {"tamsel-chat://citation/4", 4},
        {"tamsel-chat://citation/+2", 2},
        {"tamsel-chat://citation/5", std::nullopt},
        {"tamsel-chat://citation/-1", std::nullopt},
        {"tamsel-chat://other/0", std::nullopt},
        {"tamsel-chat://citation/x", std::nullopt},
        {"tamsel-chat://citation/", std::nullopt},
        {"tamsel-chat://citation", std::nullopt},
        {"Tamsel-Chat://citation/0", std::nullopt},
        {"https://x.org", std::nullopt},
        {"citation/0", std::nullopt},
    };
    for (const LinkCase& item : cases) {
        // The row has 5 citations here, so 0 to 4 resolve and 5 is the first number refused.
        EXPECT_EQ(ChatAnswer::citationIndex(item.url, 5), item.index) << item.url;
    }
}

TEST(ChatAnswerTest, RowsNameTheirQuestionOrTheCatchUpAndItsRange) {
    const platform::UUID meeting = platform::UUID::random();
    MeetingChat question =
        MeetingChat::make(meeting, MeetingChat::Kind::question, "Qu'est-ce que «Done»?", {}, 0);
    EXPECT_EQ(ChatAnswer::title(question), "Qu'est-ce que «Done»?");
    EXPECT_EQ(ChatAnswer::rangeLine(question), std::nullopt);
    struct RangeCase {
        std::optional<std::int64_t> sinceMs;
        const char* line;
    };
    // A start of 0 reads the same as no start. Minutes don't roll over into hours: 4503000 ms is
    // 4503 s, which is 75 minutes and 3 seconds.
    const RangeCase cases[] = {{std::nullopt, "Since the start"},
                               {0, "Since the start"},
                               {90000, "Since 1:30"},
                               {4503000, "Since 75:03"}};
    for (const RangeCase& item : cases) {
        const MeetingChat catchUp =
            MeetingChat::make(meeting, MeetingChat::Kind::catchUp, "", item.sinceMs, 0);
        EXPECT_EQ(ChatAnswer::title(catchUp), "Catch me up");
        EXPECT_EQ(ChatAnswer::rangeLine(catchUp), item.line);
    }
}

TEST(ChatAnswerTest, AFailedRowOffersTryAgainUnlessItsAnswerIsHeldUnsaved) {
    MeetingChat failed =
        MeetingChat::make(platform::UUID::random(), MeetingChat::Kind::question, "Q?", {}, 0);
    failed.state = MeetingChat::State::failed;
    EXPECT_TRUE(ChatAnswer::offersTryAgain(failed, std::nullopt));
    // An unsaved answer that belongs to some other row doesn't take the offer away; only the
    // failed row's own id does.
    EXPECT_TRUE(ChatAnswer::offersTryAgain(failed, platform::UUID::random()));
    EXPECT_FALSE(ChatAnswer::offersTryAgain(failed, failed.id));
    failed.state = MeetingChat::State::answered;
    EXPECT_FALSE(ChatAnswer::offersTryAgain(failed, std::nullopt));
}

} // namespace
} // namespace tamsel::app
