// Filling a chat request from a meeting and its thread, and fitting it to the service's limit.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Core/Cloud/ChatContext.h"
#include "Core/Cloud/ChatFitting.h"
#include "Core/Model/Ask.h"

namespace tamsel {
namespace {

using WireTurn = ChatRequestWire::Turn;
using WireExchange = ChatRequestWire::Exchange;

// An ASCII letter is one byte and one UTF-16 unit, so these strings have the same length by either
// count.
std::string fitUnits(std::size_t count, char letter = 'a') {
    return std::string(count, letter);
}

WireTurn wireTurn(std::string at, std::int64_t endMs, std::string text) {
    return WireTurn{"Others", std::move(at), std::move(text), endMs};
}

// The sum takes the notes, enhanced notes, turn texts, both sides of an exchange and passage
// texts. The title, attendee, request question and passage meeting name are long here so that
// counting one of them would change the total of 19.
TEST(ChatFittingTests, ContentLengthCountsTheLongTextsInUtf16Units) {
    ChatRequestWire body;
    body.meeting = {fitUnits(50), "2025-03-14", false, {fitUnits(40)}};
    body.notes = "é😀";                                  // 3 units
    body.enhanced = "ab";                               // 2
    body.transcript = {wireTurn("0:01", 1'000, "xyz")}; // 3
    body.thread = {WireExchange{"q", "answer"}};        // 7
    body.request = {"question", fitUnits(90), std::nullopt};
    body.searches = {
        AskRoundWire{{"budget"}, {AskPassageWire{"P1", fitUnits(9), "2025-03-01", "1:00", "four"}}}};
    EXPECT_EQ(Chat::contentLength(body), 3 + 2 + 3 + 7 + 4);
}

// Even uncut, this body counts about 199,000 units, below the 290,000 at which shedding starts, so
// whatever is missing afterwards was taken by a field's own limit.
TEST(ChatFittingTests, FieldsAreCutToTheirLimitsBetweenWholeCharacters) {
    ChatRequestWire body;
    body.meeting.title = fitUnits(201);
    for (int index = 0; index < 300; ++index) {
        body.meeting.attendees.push_back(index == 0 ? fitUnits(300, 'n') : "Person " + std::to_string(index));
    }
    body.notes = fitUnits(60'001);
    // The emoji would take units 60,000 and 60,001, so the limit falls inside its surrogate pair;
    // the whole character goes and 59,999 units stay.
    body.enhanced = fitUnits(59'999) + "😀";
    // An overlong turn loses its start, so its latest 20,000 units (the y's) stay, unlike the
    // title, enhanced notes and speaker, which lose their end. The 21-character speaker is cut to
    // 20. Turns whose label has four minute digits or one second digit are dropped whole.
    body.transcript = {wireTurn("0:00", 1'000, fitUnits(5'000, 'x') + fitUnits(20'000, 'y')),
                       {"Speaker 1234567890123", "999:59", "kept", 2'000},
                       wireTurn("1000:00", 3'000, "too late"),
                       wireTurn("1:5", 4'000, "no label")};
    body.thread.assign(12, WireExchange{fitUnits(501), fitUnits(4'001)});
    body.thread.back().question = "newest";
    body.request = {"question", fitUnits(501), std::nullopt};

    const ChatRequestWire fitted = Chat::fit(body, std::nullopt);
    EXPECT_EQ(fitted.meeting.title, fitUnits(200));
    ASSERT_EQ(fitted.meeting.attendees.size(), 256u);
    EXPECT_EQ(fitted.meeting.attendees.front(), fitUnits(256, 'n'));
    EXPECT_EQ(fitted.meeting.attendees.back(), "Person 255");
    EXPECT_EQ(fitted.notes, fitUnits(60'000));
    EXPECT_EQ(fitted.enhanced, fitUnits(59'999));
    ASSERT_EQ(fitted.transcript.size(), 2u);
    EXPECT_EQ(fitted.transcript[0].text, fitUnits(20'000, 'y'));
    EXPECT_EQ(fitted.transcript[1].speaker, "Speaker 123456789012");
    EXPECT_EQ(fitted.transcript[1].at, "999:59");
    ASSERT_EQ(fitted.thread.size(), 10u);
    EXPECT_EQ(fitted.thread[0].question, fitUnits(500));
    EXPECT_EQ(fitted.thread[0].answer, fitUnits(4'000));
    EXPECT_EQ(fitted.thread.back().question, "newest");
    EXPECT_EQ(fitted.request.question, fitUnits(500));

    body = ChatRequestWire{};
    body.meeting.title = fitUnits(199) + "😀";
    EXPECT_EQ(Chat::fit(body, std::nullopt).meeting.title, fitUnits(199));
    body.meeting.title = fitUnits(198) + "😀";
    EXPECT_EQ(Chat::fit(body, std::nullopt).meeting.title, body.meeting.title);
}

// `count` turns of `length` units each (within the turn limit), all ending at `endMs`.
std::vector<WireTurn> longTurns(std::size_t count, std::size_t length, const std::string& at,
                                std::int64_t endMs) {
    return std::vector<WireTurn>(count, wireTurn(at, endMs, fitUnits(length, 't')));
}

std::vector<WireTurn> joinedTurns(std::vector<WireTurn> first, const std::vector<WireTurn>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Fifteen turns of 20,000 units make 300,000 against a limit of 290,000. A question protects no
// turn, so the first one goes, and the 280,000 left fit without touching the second.
TEST(ChatFittingTests, ALongQuestionShedsTheEarliestTurns) {
    ChatRequestWire body;
    for (int second = 0; second < 15; ++second) {
        body.transcript.push_back(
            wireTurn("0:" + fmt::format("{:02}", second), second * 1'000 + 500, fitUnits(20'000)));
    }
    body.request = {"question", "What?", std::nullopt};
    const ChatRequestWire fitted = Chat::fit(body, std::nullopt);
    ASSERT_EQ(fitted.transcript.size(), 14u);
    EXPECT_EQ(fitted.transcript.front().at, "0:01");
}

// Labels end at 999:59, so a start of 60,000,000 ms (1000:00) is sent as 999:59. Protection
// follows the millisecond value when one is passed and is read from the label when it is not,
// which here gives different results.
TEST(ChatFittingTests, ACatchUpStartBeyondTheLastLabelIsSentAsItYetProtectsFromItsStart) {
    // 299,995 units: two turns must go.
    ChatRequestWire body;
    // 5,000 + 8 × 20,000 + 7 × 19,285 units. Dropping the first turn leaves 294,995, still above
    // 290,000, so a 20,000-unit turn follows and 274,995 remain.
    body.transcript = joinedTurns(
        joinedTurns({wireTurn("0:00", 1'000, fitUnits(5'000))}, longTurns(8, 20'000, "999:59", 59'999'500)),
        longTurns(7, 19'285, "999:59", 59'999'800));
    body.request = {"catchUp", std::nullopt, "1000:00"};

    const ChatRequestWire fitted = Chat::fit(body, 60'000'000);
    EXPECT_EQ(fitted.request.since, "999:59");
    EXPECT_EQ(fitted.transcript.size(), 14u);

    // Read back, "999:59" protects every turn that ends after 59,999,000 ms.
    EXPECT_THROW(Chat::fit(body, std::nullopt), Chat::FitError);
    body.request = {"question", "What now?", std::nullopt};
    EXPECT_EQ(Chat::fit(body, std::nullopt).transcript.size(), 14u);
}

// Shedding runs in a fixed order and stops as soon as the total fits. Each part of this test
// changes how much has to go, and so how far down that order the fitting gets.
TEST(ChatFittingTests, ACatchUpShedsEarlierTurnsThenEnhancedNotesThenOldExchanges) {
    ChatRequestWire body;
    body.notes = fitUnits(60'000, 'n');
    body.enhanced = fitUnits(10'000, 'e');
    // The first turn ends at 0, which is not after the start of 0, so it is unprotected; the
    // eleven that end at 5,000 ms are protected.
    body.transcript =
        joinedTurns({wireTurn("0:00", 0, fitUnits(1'000))}, longTurns(11, 20'000, "0:01", 5'000));
    body.thread = {WireExchange{fitUnits(100, '1'), fitUnits(4'000)},
                   WireExchange{fitUnits(100, '2'), fitUnits(4'000)},
                   WireExchange{fitUnits(100, '3'), fitUnits(4'000)}};
    body.request = {"catchUp", std::nullopt, "0:00"};

    // 303,300 units: the unprotected turn, all of the enhanced notes and the oldest exchange go.
    ChatRequestWire fitted = Chat::fit(body, 0);
    // 303,300 less 1,000 for the turn and 10,000 for the enhanced notes is 292,300, still 2,300
    // over. An exchange goes as a whole, 4,100 units, which gives 288,200.
    EXPECT_EQ(fitted.transcript.size(), 11u);
    EXPECT_EQ(fitted.enhanced, std::optional<std::string>(""));
    ASSERT_EQ(fitted.thread.size(), 2u);
    EXPECT_EQ(fitted.thread[0].question, fitUnits(100, '2'));
    EXPECT_EQ(Chat::contentLength(fitted), 288'200);

    // 3,300 over: the enhanced notes lose their end only.
    body.enhanced = fitUnits(60'000, 'e');
    body.notes = fitUnits(20'000, 'n');
    // This leaves the first turn and ten long ones: 20,000 + 60,000 + 201,000 + 12,300 = 293,300.
    // The unprotected turn takes off 1,000 and the enhanced notes the other 2,300, so 57,700 stay
    // and the thread is untouched.
    body.transcript.resize(11);
    fitted = Chat::fit(body, 0);
    EXPECT_EQ(fitted.enhanced->size(), 57'700u);
    EXPECT_EQ(fitted.thread.size(), 3u);

    // Notes, protected speech and search passages alone too long: nothing more can go.
    body.enhanced = fitUnits(10'000, 'e');
    body.notes = fitUnits(60'000, 'n');
    body.transcript = joinedTurns(body.transcript, longTurns(2, 16'000, "0:02", 6'000)); // 232,000 protected
    EXPECT_THROW(Chat::fit(body, 0), Chat::FitError);
    body.transcript = {wireTurn("0:00", 0, fitUnits(1'000)), wireTurn("0:01", 5'000, fitUnits(1'000))};
    body.searches = {
        AskRoundWire{{"q"}, {AskPassageWire{"P1", "m", "2025-03-14", "1:00", fitUnits(240'000)}}}};
    EXPECT_THROW(Chat::fit(body, 0), Chat::FitError);
}

MeetingChat answeredChat(MeetingChat::Kind kind, std::string question, std::string answer,
                         std::vector<ChatPassage> passages = {}) {
    MeetingChat row = MeetingChat::make(
        platform::UUID::random(), kind, std::move(question),
        kind == MeetingChat::Kind::catchUp ? std::optional<std::int64_t>(0) : std::nullopt, 0);
    row.state = MeetingChat::State::answered;
    row.answer = std::move(answer);
    row.passages = std::move(passages);
    return row;
}

// Passages are numbered per row, so P1 may mean different sources in two answers. Merging gives
// each distinct passage one number: hiring's notes are 2 in the first row and 1 in the second, and
// both become P2, while the second row's 4 is new and becomes P3. The first row's own P3 has no
// passage and is taken out; left in, it would point at that new P3.
TEST(ChatFittingTests, ThreadContextMergesPassagesAndRenumbersTheirMarkers) {
    const platform::UUID budget = platform::UUID::random();
    const platform::UUID hiring = platform::UUID::random();
    const std::vector<MeetingChat> thread = {
        answeredChat(MeetingChat::Kind::question, "Budget?", "See [P1, P2] and [P3].",
                     {{1, budget, "Budget", "1:00", 60'000}, {2, hiring, "Hiring", "notes", std::nullopt}}),
        answeredChat(MeetingChat::Kind::catchUp, "ignored", "[P4] then [P1] at [12:34, notes]",
                     {{1, hiring, "Hiring", "notes", std::nullopt}, {4, hiring, "Hiring", "2:00", 120'000}}),
    };
    std::vector<ChatPassage> passages;
    // A catch-up's stored question is replaced by a fixed phrase.
    EXPECT_EQ(Chat::threadContext(thread, passages),
              (std::vector<WireExchange>{{"Budget?", "See [P1][P2] and ."},
                                         {"Catch me up", "[P3] then [P2] at [12:34][notes]"}}));
    EXPECT_EQ(passages, (std::vector<ChatPassage>{{1, budget, "Budget", "1:00", 60'000},
                                                  {2, hiring, "Hiring", "notes", std::nullopt},
                                                  {3, hiring, "Hiring", "2:00", 120'000}}));
}

// Rows that were not answered are dropped before the last ten are taken. Cutting first would keep
// Q8 to Q15 and two failures, which is eight exchanges instead of ten.
TEST(ChatFittingTests, ThreadContextSendsTheLastTenAnsweredExchanges) {
    std::vector<MeetingChat> thread;
    for (int index = 1; index <= 15; ++index) {
        thread.push_back(answeredChat(index == 15 ? MeetingChat::Kind::catchUp : MeetingChat::Kind::question,
                                      "Q" + std::to_string(index), "A" + std::to_string(index)));
        if (index % 5 == 0) {
            MeetingChat failed = MeetingChat::make(platform::UUID::random(), MeetingChat::Kind::question,
                                                   "failed", std::nullopt, 0);
            failed.state = MeetingChat::State::failed;
            thread.push_back(failed);
        }
    }
    std::vector<ChatPassage> passages;
    const std::vector<WireExchange> exchanges = Chat::threadContext(thread, passages);
    ASSERT_EQ(exchanges.size(), 10u);
    EXPECT_EQ(exchanges.front(), (WireExchange{"Q6", "A6"}));
    EXPECT_EQ(exchanges.back(), (WireExchange{"Catch me up", "A15"}));
    EXPECT_TRUE(passages.empty());
}

// firstBody fills the body for round 1 and also writes to the record: the thread's merged passages
// become record.passages, so the numbers in the sent thread have their sources there.
TEST(ChatFittingTests, TheFirstBodyCarriesTheMeetingItsNotesItsTurnsAndTheRequest) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.title = "Planning";
    meeting.startedAt = *Ask::startOfLocalDay("2025-03-14");
    meeting.state = Meeting::State::recording;
    meeting.attendees = {"Ana", "Ben"};
    // While an enhancement is pending, the previous markdown is sent as the enhanced notes.
    MeetingNotes notes{meeting.id, "my notes", 2, MeetingNotes::Enhancement::Pending{platform::Date(), 2},
                       "earlier markdown"};
    // Labels come from a turn's start and let minutes run past the hour: 3,725,000 ms is 3,725 s,
    // so 62:05. Speaker index 0 shows as Speaker 1, and a turn on the others' channel without an
    // index as Others.
    const std::vector<TranscriptTurn> turns = {{Segment::Channel::you, std::nullopt, 0, 2'000, "Hello"},
                                               {Segment::Channel::others, std::nullopt, 65'000, 70'000, "Hi"},
                                               {Segment::Channel::others, 0, 3'725'000, 3'726'000, "Later"}};
    const platform::UUID elsewhere = platform::UUID::random();
    const std::vector<MeetingChat> thread = {
        answeredChat(MeetingChat::Kind::question, "Q", "A [P5]", {{5, elsewhere, "Other", "0:10", 10'000}})};
    MeetingChat record = MeetingChat::make(meeting.id, MeetingChat::Kind::catchUp, "", 65'000, 3'726'000);

    ChatRequestWire body =
        Chat::firstBody(meeting, notes, turns, thread, record, *Ask::startOfLocalDay("2025-04-01"));
    EXPECT_EQ(body.now, "2025-04-01");
    EXPECT_EQ(body.meeting, (ChatRequestWire::MeetingWire{"Planning", "2025-03-14", true, {"Ana", "Ben"}}));
    EXPECT_EQ(body.notes, "my notes");
    EXPECT_EQ(body.enhanced, "earlier markdown");
    EXPECT_EQ(body.transcript, (std::vector<WireTurn>{{"You", "0:00", "Hello", 2'000},
                                                      {"Others", "1:05", "Hi", 70'000},
                                                      {"Speaker 1", "62:05", "Later", 3'726'000}}));
    EXPECT_EQ(body.thread, (std::vector<WireExchange>{{"Q", "A [P1]"}}));
    EXPECT_EQ(record.passages, (std::vector<ChatPassage>{{1, elsewhere, "Other", "0:10", 10'000}}));
    EXPECT_EQ(body.request, (ChatRequestWire::Request{"catchUp", std::nullopt, "1:05"}));
    EXPECT_EQ(body.round, 1);
    EXPECT_TRUE(body.searches.empty());

    notes.enhancement = MeetingNotes::Enhancement::Done{"current markdown", platform::Date(), 1};
    // With the earlier text cleared, what follows can come from the enhancement alone, and having
    // none gives nullopt.
    notes.previousMarkdown.reset();
    record = MeetingChat::make(meeting.id, MeetingChat::Kind::question, "Why?", std::nullopt, 0);
    body = Chat::firstBody(meeting, notes, {}, {}, record, platform::Date::now());
    EXPECT_EQ(body.enhanced, "current markdown");
    EXPECT_EQ(body.request, (ChatRequestWire::Request{"question", "Why?", std::nullopt}));
    notes.enhancement = MeetingNotes::Enhancement::None{};
    EXPECT_EQ(Chat::firstBody(meeting, notes, {}, {}, record, platform::Date::now()).enhanced, std::nullopt);
}

} // namespace
} // namespace tamsel
