/*
 * Pins how a chat request about a meeting starts out, how its citations are labelled, and how
 * chats, passages and citations travel through JSON. The round trips encode a value to compact
 * text, decode it again and compare the result with the original, so a field lost on either side
 * shows up as an inequality. All tests use one fixed meeting ID, which also appears literally in
 * the expected JSON.
 */
#include "Core/Model/ChatCitation.h"
#include "Core/Model/JSONFields.h"
#include "Core/Model/MeetingChat.h"
#include "Core/Model/TimeLabel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tamsel {
namespace {

// Dereferencing an empty optional is undefined, so this literal must stay a parseable UUID. It is
// also repeated in the JSON strings below and has to change together with them.
const platform::UUID meetingID = *platform::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(MeetingChatTests, ANewRequestIsPendingWithoutAnswerOrPassages) {
    // Taken before the chat is made, so that the creation time can be bracketed between two clock
    // readings instead of compared with an exact value.
    platform::Date before = platform::Date::now();
    MeetingChat chat = MeetingChat::make(meetingID, MeetingChat::Kind::catchUp, "catch me up", 0, 5000);
    EXPECT_EQ(chat.state, MeetingChat::State::pending);
    EXPECT_EQ(chat.answer, std::nullopt);
    EXPECT_TRUE(chat.passages.empty());
    EXPECT_EQ(chat.sinceMs, 0);
    EXPECT_GE(chat.createdAt, before);
    EXPECT_LE(chat.createdAt, platform::Date::now());
    EXPECT_NE(chat.id, MeetingChat::make(meetingID, MeetingChat::Kind::question, "q", std::nullopt, 0).id);
}

TEST(MeetingChatTests, CitationLabels) {
    // Minutes are not carried into hours: 3,725,000 ms is 3,725 s, or 62 minutes and 5 seconds.
    // Part seconds are cut off, not rounded, so 59,999 ms stays at 0:59.
    EXPECT_EQ(timeLabel(3'725'000), "62:05");
    EXPECT_EQ(timeLabel(59'999), "0:59");
    // A passage label joins title and time (754 s gives 12:34) and drops the separator when there
    // is no time. A transcript citation shows the time alone, and the two kinds of notes use fixed
    // wording in place of the title.
    EXPECT_EQ((ChatCitation{"P1", ChatCitation::Source::passage, meetingID, "Weekly sync", 754'000}).label(),
              "Weekly sync \u00B7 12:34");
    EXPECT_EQ(
        (ChatCitation{"P1", ChatCitation::Source::passage, meetingID, "Weekly sync", std::nullopt}).label(),
        "Weekly sync");
    EXPECT_EQ((ChatCitation{"7:05", ChatCitation::Source::transcript, meetingID, "t", 425'000}).label(),
              "7:05");
    EXPECT_EQ((ChatCitation{"notes", ChatCitation::Source::notes, meetingID, "t", std::nullopt}).label(),
              "Your notes");
    EXPECT_EQ(
        (ChatCitation{"enhanced", ChatCitation::Source::enhanced, meetingID, "t", std::nullopt}).label(),
        "Enhanced notes");
}

TEST(MeetingChatTests, AbsentOptionalsAreLeftOutOfTheJSONAndReadBackAbsent) {
    std::vector<ChatPassage> passages{{1, meetingID, "Budget", "notes", std::nullopt},
                                      {3, meetingID, "Budget", "1:02", 62'000}};
    std::string text = json_fields::compactText(nlohmann::ordered_json(passages));
    // The exact text comparison relies on ordered_json keeping insertion order; the default json
    // type would sort the keys. The first passage has no start time, so its startMs key is missing
    // rather than null.
    EXPECT_EQ(
        text,
        R"([{"number":1,"meetingID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Budget","at":"notes"},)"
        R"({"number":3,"meetingID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"Budget","at":"1:02",)"
        R"("startMs":62000}])");
    EXPECT_EQ(json_fields::decode<std::vector<ChatPassage>>(text, "passages"), passages);

    MeetingChat chat = MeetingChat::make(meetingID, MeetingChat::Kind::question, "what?", std::nullopt, 10);
    chat.createdAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'123);
    nlohmann::ordered_json json = chat;
    EXPECT_FALSE(json.contains("sinceMs"));
    EXPECT_FALSE(json.contains("answer"));
    EXPECT_EQ(json_fields::decode<MeetingChat>(json_fields::compactText(json), "chat"), chat);
    chat.state = MeetingChat::State::answered;
    chat.answer = "It was [P3].";
    chat.passages = passages;
    EXPECT_EQ(
        json_fields::decode<MeetingChat>(json_fields::compactText(nlohmann::ordered_json(chat)), "chat"),
        chat);

    ChatCitation citation{"P3", ChatCitation::Source::passage, meetingID, "Budget", std::nullopt};
    EXPECT_EQ(
        json_fields::decode<ChatCitation>(json_fields::compactText(nlohmann::ordered_json(citation)), "c"),
        citation);
    // An ID alone is not enough: absent required fields raise an error instead of being filled
    // with defaults.
    EXPECT_THROW(json_fields::decode<MeetingChat>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})", "chat"),
                 DecodingError);
}

} // namespace
} // namespace tamsel
