/*
 * Pins the chat's decisions as calls on plain values, without a session or a window: which text
 * may be sent, when the field is emptied, how tall the sheet gets, which window owns Escape and
 * what the thread shows. ChatRules::thread does the most, as it merges the stored rows, the set of
 * pending meetings, the unsaved answers and the active meeting into one view. Question length is
 * counted in UTF-16 units, neither in bytes nor in characters, and the limit of 500 is inclusive.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TamselVoice/State/Chat/ChatRules.h"

namespace tamsel::app {
namespace {

// A character outside the Basic Multilingual Plane: two UTF-16 units, four UTF-8 bytes.
const std::string rulesEmoji = "\U0001F600";

// ASCII only, so that bytes and UTF-16 units are the same number and a case can hit the limit
// exactly.
std::string units(std::size_t count) {
    return std::string(count, 'a');
}

TEST(ChatRulesTest, TheBarSendsUpTo500UnitsOfTheTextAsTyped) {
    struct BarCase {
        const char* name;
        bool pending;
        std::string question;
        bool sends;
    };
    // The emoji counts as two units: 498 + 2 = 500 still goes, 499 + 2 = 501 doesn't. The last
    // case has 501 units because the bar counts the leading space; it doesn't trim before
    // measuring.
    const BarCase cases[] = {
        {"a short question", false, "What was decided?", true},
        {"pending", true, "What was decided?", false},
        {"empty", false, "", false},
        {"spaces and line breaks only", false, " \n\t \r\n", false},
        {"500 units", false, units(500), true},
        {"501 units", false, units(501), false},
        {"498 units and one non-BMP character", false, units(498) + rulesEmoji, true},
        {"499 units and one non-BMP character", false, units(499) + rulesEmoji, false},
        {"a space before 500 units", false, " " + units(500), false},
    };
    for (const BarCase& item : cases) {
        EXPECT_EQ(ChatRules::barSends(item.pending, item.question), item.sends) << item.name;
    }
}

TEST(ChatRulesTest, TheWorkspaceSendsTheTrimmedQuestionAndACatchUpWithoutText) {
    struct SendCase {
        const char* name;
        MeetingChat::Kind kind;
        std::string text;
        bool pending;
        std::optional<std::string> sent;
    };
    // Here the text is trimmed before it is counted, so a space, 500 units and a line feed are
    // sent as 500 units. For a catch-up an empty string is a valid send, which is why refusal has
    // to be nullopt and not an empty result.
    const SendCase cases[] = {
        {"trimmed", MeetingChat::Kind::question, "  What next?\n", false, "What next?"},
        {"500 units once trimmed", MeetingChat::Kind::question, " " + units(500) + "\n", false, units(500)},
        {"501 units", MeetingChat::Kind::question, units(501), false, std::nullopt},
        {"non-BMP counts two", MeetingChat::Kind::question, units(499) + rulesEmoji, false, std::nullopt},
        {"blank", MeetingChat::Kind::question, " \n ", false, std::nullopt},
        {"pending", MeetingChat::Kind::question, "What next?", true, std::nullopt},
        {"catch-up with an empty field", MeetingChat::Kind::catchUp, "", false, ""},
        {"catch-up while pending", MeetingChat::Kind::catchUp, "", true, std::nullopt},
    };
    for (const SendCase& item : cases) {
        EXPECT_EQ(ChatRules::sendText(item.kind, item.text, item.pending), item.sent) << item.name;
    }
}

TEST(ChatRulesTest, ThePendingCallbackClearsOnlyTheUnchangedQuestionOfANewSend) {
    // The field still holds the untrimmed text while the sent question was trimmed, so the
    // comparison must ignore the outer spaces. The third call differs from this one by its retry
    // flag, which alone keeps the field.
    EXPECT_TRUE(ChatRules::clearsQuestion(MeetingChat::Kind::question, false, "  What next? ", "What next?"));
    EXPECT_FALSE(
        ChatRules::clearsQuestion(MeetingChat::Kind::question, false, "What next? And", "What next?"));
    EXPECT_FALSE(ChatRules::clearsQuestion(MeetingChat::Kind::question, true, "What next?", "What next?"));
    EXPECT_FALSE(ChatRules::clearsQuestion(MeetingChat::Kind::catchUp, false, "", ""));
}

TEST(ChatRulesTest, AnswersAreCountedInWords) {
    EXPECT_EQ(ChatRules::answersLabel(1), "1 answer");
    EXPECT_EQ(ChatRules::answersLabel(0), "0 answers");
    EXPECT_EQ(ChatRules::answersLabel(2), "2 answers");
}

TEST(ChatRulesTest, TheSheetTakesTheThreadWithinTheAreaAndTheFormsCap) {
    struct HeightCase {
        const char* name;
        double area;
        double thread;
        bool compact;
        double height;
    };
    // The first three cases are bound by the area less 8 points and never go below zero: 100 gives
    // 92, and 7 gives 0, not -1. With an area of 1000 the thread decides, until the cap of the
    // form holds it: a thread of 600 stops at 460, or at 330 when compact.
    const HeightCase cases[] = {
        {"a 100-point area", 100, 160, false, 92},
        {"a 7-point area", 7, 160, false, 0},
        {"an 8-point area", 8, 160, false, 0},
        {"unmeasured thread", 1000, ChatRules::initialThreadHeight, false, 214},
        {"a short thread", 1000, 10, false, 110},
        {"a 600 thread", 1000, 600, false, 460},
        {"a 600 thread, compact", 1000, 600, true, 330},
    };
    for (const HeightCase& item : cases) {
        EXPECT_DOUBLE_EQ(ChatRules::sheetHeight(item.area, item.thread, item.compact), item.height)
            << item.name;
    }
}

TEST(ChatRulesTest, EscapeBelongsToThePanelsOwnWindow) {
    EXPECT_TRUE(ChatRules::escapeInPanelWindow(7, 7));
    EXPECT_FALSE(ChatRules::escapeInPanelWindow(8, 7));
    // A missing number on one side is no match, but two missing numbers are.
    EXPECT_FALSE(ChatRules::escapeInPanelWindow(std::nullopt, 7));
    EXPECT_TRUE(ChatRules::escapeInPanelWindow(std::nullopt, std::nullopt));
}

TEST(ChatRulesTest, TheThreadShowsTheUnsavedAnswerInPlaceAndCountsAsPending) {
    const platform::UUID meeting = platform::UUID::random();
    MeetingChat asked = MeetingChat::make(meeting, MeetingChat::Kind::question, "Who owns it?", {}, 0);
    asked.state = MeetingChat::State::failed;
    MeetingChat answered = MeetingChat::make(meeting, MeetingChat::Kind::catchUp, "", 0, 0);
    answered.state = MeetingChat::State::answered;
    // The copy keeps the id of the asked row, and that id is what lets it take the row's place.
    MeetingChat unsaved = asked;
    unsaved.state = MeetingChat::State::answered;
    unsaved.answer = "Dana.";

    const ChatRules::ChatThread plain = ChatRules::thread(meeting, {asked, answered}, {}, {}, std::nullopt);
    EXPECT_FALSE(plain.pending);
    EXPECT_EQ(plain.answered, 1);
    EXPECT_TRUE(plain.hasThread);
    EXPECT_EQ(plain.unsavedID, std::nullopt);

    // The stored row is still failed, yet it counts as answered because its replacement is: 1
    // becomes 2. The thread is pending though neither row is, since the unsaved answer must be
    // settled first.
    const ChatRules::ChatThread substituted =
        ChatRules::thread(meeting, {asked, answered}, {}, {{meeting, unsaved}}, std::nullopt);
    ASSERT_EQ(substituted.rows.size(), 2U);
    EXPECT_EQ(substituted.rows[0], unsaved);
    EXPECT_EQ(substituted.answered, 2);
    EXPECT_TRUE(substituted.pending);
    EXPECT_EQ(substituted.unsavedID, unsaved.id);

    // Never appended: to an empty list, or to one without its id.
    MeetingChat stranger = unsaved;
    stranger.id = platform::UUID::random();
    const ChatRules::ChatThread empty =
        ChatRules::thread(meeting, {}, {}, {{meeting, unsaved}}, std::nullopt);
    // An unsaved answer without a row to replace still blocks the meeting, so pending is true
    // while there is no thread to show.
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_TRUE(empty.pending);
    EXPECT_FALSE(empty.hasThread);
    EXPECT_EQ(ChatRules::thread(meeting, {answered}, {}, {{meeting, stranger}}, std::nullopt).rows,
              std::vector<MeetingChat>{answered});

    MeetingChat waiting = answered;
    waiting.state = MeetingChat::State::pending;
    EXPECT_TRUE(ChatRules::thread(meeting, {waiting}, {}, {}, std::nullopt).pending);
    // The set of pending meetings counts even before a row exists, but only for this meeting's id.
    EXPECT_TRUE(ChatRules::thread(meeting, {}, {meeting}, {}, std::nullopt).pending);
    EXPECT_FALSE(ChatRules::thread(meeting, {}, {platform::UUID::random()}, {}, std::nullopt).pending);

    ActiveMeeting active{meeting, "Weekly sync", platform::Date::now(), Meeting::State::recording};
    EXPECT_TRUE(ChatRules::thread(meeting, {}, {}, {}, active).live);
    // Only a recording meeting counts as live; being the active one isn't enough once it is
    // processing.
    active.state = Meeting::State::processing;
    EXPECT_FALSE(ChatRules::thread(meeting, {}, {}, {}, active).live);
}

} // namespace
} // namespace tamsel::app
