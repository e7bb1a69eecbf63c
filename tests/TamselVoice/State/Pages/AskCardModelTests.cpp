/*
 * Checks how an answer's text is split around its citations, how citation chips are labelled and
 * opened, and how a wrapping layout places its children. The first two tests and the last call
 * functions on plain values and compare whole results. The middle one goes through the shared
 * state_ of its fixture, so its two openings run in order and the second must undo what the first
 * left.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/Pages/AskCardModel.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using Piece = AskCardModel::Piece;

// 724000 ms is 724 s, or 12:04, so the default start and the fixed label agree; a caller passing
// another start still gets 12:04. Each call draws a new meeting ID, so a citation must be kept and
// reused wherever it is to compare equal.
AskCitation askCitation(std::int64_t passage, std::optional<std::int64_t> startMs = 724000) {
    return {passage, platform::UUID::random(), "Weekly sync", startMs ? "12:04" : "notes", startMs};
}

TEST(AskCardModelTest, CitedTextCutsAtEachCitationsMarkersFromACursorThatOnlyMovesOn) {
    const AskCitation p1 = askCitation(1);
    const AskCitation p2 = askCitation(2);
    struct PieceCase {
        const char* name;
        std::string text;
        std::vector<AskCitation> citations;
        std::vector<Piece> pieces;
    };
    // Citations are taken in list order. In the second case both P1 markers are cut first, which
    // leaves the cursor past [P2], so that marker stays as text. A cut adds the text before the
    // marker even when it is empty, but an empty rest at the end adds no piece.
    const std::vector<PieceCase> cases{
        {"a few words and a stop",
         "We ship Friday [P1].",
         {p1},
         {{"We ship Friday ", {}}, {"", p1}, {".", {}}}},
        {"P2 between two P1 stays",
         "A [P1] then [P2] and [P1] end",
         {p1, p2},
         {{"A ", {}}, {"", p1}, {" then [P2] and ", {}}, {"", p1}, {" end", {}}}},
        {"markers side by side", "[P1][P2]", {p1, p2}, {{"", {}}, {"", p1}, {"", {}}, {"", p2}}},
        {"P12 is not P1", "See [P12]", {p1}, {{"See [P12]", {}}}},
        {"no citation for P9", "See [P9]", {p1}, {{"See [P9]", {}}}},
        {"no citations", "Just text", {}, {{"Just text", {}}}},
        {"empty without citations", "", {}, {}},
    };
    for (const PieceCase& item : cases) {
        EXPECT_EQ(AskCardModel::citedText(item.text, item.citations), item.pieces) << item.name;
    }
}

TEST(AskCardModelTest, ChipsNameTheMeetingAndTheMomentOrItsNotes) {
    EXPECT_EQ(AskCardModel::chipLabel(askCitation(1)), "Weekly sync \u00B7 12:04");
    EXPECT_EQ(AskCardModel::chipLabel(askCitation(1, std::nullopt)), "Weekly sync \u00B7 notes");
    // With no searches there is no line at all, rather than a bare prefix.
    EXPECT_EQ(AskCardModel::searchedFor({}), std::nullopt);
    EXPECT_EQ(AskCardModel::searchedFor({"budget", "launch date"}), "Searched for: budget, launch date");
}

using AskCardStateTest = AppStateTest;

TEST_F(AskCardStateTest, AChipOpensTheTranscriptAtThePassageOrTheEnhancedNotes) {
    const Meeting meeting = insertedMeeting();
    AskCitation moment = askCitation(1);
    moment.meetingID = meeting.id;
    AskCardModel::openCitation(state_, moment);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
    EXPECT_EQ(state_.transcriptFocusMs.get(), 724000);
    EXPECT_EQ(state_.pageTab.get(), PageTab::transcript);

    AskCitation notes = askCitation(2, std::nullopt);
    notes.meetingID = meeting.id;
    AskCardModel::openCitation(state_, notes);
    // The first opening left 724000 here, so this shows that a citation without a start clears the
    // old focus.
    EXPECT_EQ(state_.transcriptFocusMs.get(), std::nullopt);
    EXPECT_EQ(state_.pageTab.get(), PageTab::enhanced);
}

TEST(WrapFlowTest, ChildrenFlowIntoRowsAsTallAsTheirTallestChild) {
    using WrapFlow::Point;
    using WrapFlow::Size;
    const auto fixed = [](std::vector<Size> sizes) {
        // The sizes are copied into the returned lambda because the parameter is gone by the time
        // the layout asks for them.
        return [sizes](std::size_t index, std::optional<double>) { return sizes[index]; };
    };
    const WrapFlow::Layout three = WrapFlow::layout(100, 3, 6, fixed({{60, 10}, {50, 20}, {30, 5}}));
    // 60 + 6 + 50 is over 100, so the second child wraps to y = 10 + 6 = 16. The third starts at
    // 50 + 6 = 56 and ends at 86, so it fits beside it. The total height is 16 + 20 = 36.
    EXPECT_EQ(three.positions, (std::vector<Point>{{0, 0}, {0, 16}, {56, 16}}));
    EXPECT_EQ(three.size, (Size{100, 36}));

    EXPECT_EQ(WrapFlow::layout(100, 0, 6, fixed({})).size, (Size{100, 0}));

    // The first of a row stays at 0 however wide; with no width every child has a row of its own.
    const WrapFlow::Layout wide = WrapFlow::layout(100, 2, 6, fixed({{150, 10}, {10, 10}}));
    EXPECT_EQ(wide.positions, (std::vector<Point>{{0, 0}, {0, 16}}));
    const WrapFlow::Layout unspecified =
        WrapFlow::layout(std::nullopt, 3, 6, fixed({{20, 10}, {20, 10}, {20, 10}}));
    EXPECT_EQ(unspecified.positions, (std::vector<Point>{{0, 0}, {0, 16}, {0, 32}}));
    // Three rows of 10 and two gaps of 6 make 42, and the missing width is reported as 0.
    EXPECT_EQ(unspecified.size, (Size{0, 42}));
}

} // namespace
} // namespace tamsel::app::testing
