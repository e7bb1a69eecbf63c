/*
 * Pins the JSON a chat request is sent as, by comparing the whole dumped string. ordered_json
 * keeps keys in the order they were inserted, so a moved, added or lost key fails the comparison.
 * One body is a question in a later round and the other a catch-up in the first, which between
 * them show the optional fields both present and absent.
 */
#include "Core/Cloud/ChatRequestWire.h"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tamsel {
namespace {

ChatRequestWire chatQuestionBody() {
    ChatRequestWire body;
    body.now = "2025-03-14";
    body.meeting = {"Weekly sync", "2025-03-14", false, {"Ana", "Ben"}};
    // Empty notes are still written, as an empty string, while the unset enhanced notes leave no
    // key.
    body.notes = "";
    // The last value of each turn, its end time, stays local: the JSON has no key for it.
    body.transcript = {{"You", "0:05", "Shall we start?", 9000}, {"Speaker 2", "1:10", "Yes.", 71000}};
    body.thread = {{"Who leads?", "Ana [P1]."}};
    body.request = {"question", "What was decided?", std::nullopt};
    body.round = 2;
    body.searches = {{{"budget"}, {{"P1", "Weekly sync", "2025-03-14", "1:10", "Yes."}}}};
    return body;
}

TEST(ChatRequestWireTest, KeysAreWrittenInOrderWithAbsentOnesLeftOut) {
    EXPECT_EQ(nlohmann::ordered_json(chatQuestionBody()).dump(),
              R"({"now":"2025-03-14","meeting":{"title":"Weekly sync","date":"2025-03-14","live":false,)"
              R"("attendees":["Ana","Ben"]},"notes":"","transcript":[{"speaker":"You","at":"0:05",)"
              R"("text":"Shall we start?"},{"speaker":"Speaker 2","at":"1:10","text":"Yes."}],)"
              R"("thread":[{"question":"Who leads?","answer":"Ana [P1]."}],)"
              R"("request":{"kind":"question","question":"What was decided?"},"round":2,)"
              R"("searches":[{"queries":["budget"],"passages":[{"id":"P1","meeting":"Weekly sync",)"
              R"("date":"2025-03-14","at":"1:10","text":"Yes."}]}]})");
}

TEST(ChatRequestWireTest, ACatchUpWithEnhancedNotesInTheFirstRound) {
    // The round is left unset and comes out as 1; empty lists are written as [].
    ChatRequestWire body;
    body.now = "2025-03-14";
    body.meeting = {"Standup", "2025-03-14", true, {}};
    body.notes = "- blockers";
    body.enhanced = "# Standup";
    body.request = {"catchUp", std::nullopt, "12:30"};
    EXPECT_EQ(
        nlohmann::ordered_json(body).dump(),
        R"({"now":"2025-03-14","meeting":{"title":"Standup","date":"2025-03-14","live":true,"attendees":[]},)"
        R"("notes":"- blockers","enhanced":"# Standup","transcript":[],"thread":[],)"
        R"("request":{"kind":"catchUp","since":"12:30"},"round":1,"searches":[]})");
}

} // namespace
} // namespace tamsel
