// The request and reply bodies of the cloud client, as the service sees and sends them.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/Core/Cloud/CloudClientTestSupport.h"

namespace tamsel {
namespace {

using testing::FakeCloudService;

// The fixture gives each test its own fake service, with one good reply for each path that returns
// text, and a client talking to it.
class CloudWireBodiesTest : public ::testing::Test {
protected:
    // A test that needs another reply scripts the path again, which replaces the one set here. The
    // first test calls /v1/clean three times, so it counts on one scripted reply serving repeated
    // requests.
    void SetUp() override {
        service.script("/v1/clean", {FakeCloudService::json(R"({"text":"Cleaned."})")});
        service.script("/v1/enhance", {FakeCloudService::json(R"({"markdown":"# Notes"})")});
        service.script("/v1/ask", {FakeCloudService::json(R"({"answer":"In March."})")});
        service.script("/v1/chat", {FakeCloudService::json(R"({"answer":"Yes."})")});
    }

    // Declared before the client, whose initialiser reads the service's address: members are built
    // in order of declaration and destroyed in reverse, so the service also outlives the client.
    FakeCloudService service;
    TamselAPI client = testing::cloudClientOf(service);
};

// Each row makes one call and gives the exact bytes expected, so key order and left-out keys
// count. The rows share one service, whose request log grows through the test.
TEST_F(CloudWireBodiesTest, EveryRequestIsAPostOfItsBodyByteForByte) {
    const AskRoundWire round{{"budget", "q3 plan"},
                             {{"P1", "Weekly sync", "2025-03-01", "1:05", "We agreed."}}};
    // The chat row expects the wire type's own JSON, so it checks that the client sends that JSON
    // unchanged; the layout itself is pinned in the tests of ChatRequestWire.
    ChatRequestWire chat;
    chat.now = "2025-03-14";
    chat.meeting = {"Sync", "2025-03-14", true, {}};
    chat.request = {"catchUp", std::nullopt, "2:00"};
    const struct {
        const char* path;
        std::function<void(const TamselAPI&)> call;
        std::string body;
    } cases[] = {
        {"/v1/clean",
         [](const TamselAPI& api) {
             // nullopt leaves a key out, unlike the empty vocabulary in the next row, which is
             // written as [].
             api.clean("so um yes", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       testing::distantCloudDeadline());
         },
         R"({"text":"so um yes"})"},
        {"/v1/clean",
         [](const TamselAPI& api) {
             api.clean("Grüße", "com.example.mail", "mail.example", std::vector<std::string>{}, "Dear Ana,",
                       testing::distantCloudDeadline());
         },
         R"({"text":"Grüße","bundleId":"com.example.mail","domain":"mail.example","vocabulary":[],)"
         R"("context":"Dear Ana,"})"},
        {"/v1/clean",
         [](const TamselAPI& api) {
             api.clean("t", std::nullopt, std::nullopt, std::vector<std::string>{"Tamsel", "Sonqua"},
                       std::nullopt, testing::distantCloudDeadline());
         },
         R"({"text":"t","vocabulary":["Tamsel","Sonqua"]})"},
        {"/v1/enhance",
         [](const TamselAPI& api) {
             // The speaker index goes out as it is, 1 and not 2, and after the text; a turn
             // without one has no speaker key.
             api.enhance({{Segment::Channel::you, std::nullopt, 0, 1500, "Hello there."},
                          {Segment::Channel::others, 1, 1500, 4000, "Hi."}},
                         "", {"Ana", "Ben"});
         },
         R"({"segments":[{"channel":"you","startMs":0,"endMs":1500,"text":"Hello there."},)"
         R"({"channel":"others","startMs":1500,"endMs":4000,"text":"Hi.","speaker":1}],)"
         R"("notes":"","attendees":["Ana","Ben"]})"},
        {"/v1/enhance", [](const TamselAPI& api) { api.enhance({}, "- budget", {}); },
         R"({"segments":[],"notes":"- budget","attendees":[]})"},
        {"/v1/ask", [](const TamselAPI& api) { api.ask("When?", "2025-03-14", 1, {}); },
         R"({"question":"When?","now":"2025-03-14","round":1,"searches":[]})"},
        {"/v1/ask", [&](const TamselAPI& api) { api.ask("When?", "2025-03-14", 2, {round}); },
         R"({"question":"When?","now":"2025-03-14","round":2,"searches":[{"queries":["budget","q3 plan"],)"
         R"("passages":[{"id":"P1","meeting":"Weekly sync","date":"2025-03-01","at":"1:05",)"
         R"("text":"We agreed."}]}]})"},
        {"/v1/chat", [&](const TamselAPI& api) { api.chat(chat); }, nlohmann::ordered_json(chat).dump()},
        {"/v1/warm", [](const TamselAPI& api) { api.warm(); }, ""},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& row = cases[index];
        row.call(client);
        const auto requests = service.requests();
        // The log must hold one request after the first row, two after the second and so on, which
        // also rules out a call that sends twice. ASSERT is used because back() on an empty log
        // would be undefined.
        ASSERT_EQ(requests.size(), index + 1) << row.path;
        const auto& received = requests.back();
        EXPECT_EQ(received.method, "POST") << row.path;
        EXPECT_EQ(received.target, row.path);
        EXPECT_EQ(received.header("Content-Type"), "application/json") << row.path;
        EXPECT_EQ(received.header("Authorization"), std::string("Bearer ") + testing::cloudTestCredential);
        EXPECT_EQ(received.body, row.body) << row.path;
    }
}

// Each helper scripts a reply, makes the call and returns either what was read or the name of the
// failure, so one table can hold good and bad replies alike.
TEST_F(CloudWireBodiesTest, RepliesAreReadStrictlyAndUnknownKeysAreIgnored) {
    const auto notes = [&](const std::string& reply) {
        service.script("/v1/enhance", {FakeCloudService::json(reply)});
        std::string read;
        const auto outcome = testing::cloudOutcomeOf([&] {
            const auto result = client.enhance({}, "", {});
            read = result.markdown + " / " + result.title.value_or("no title");
        });
        // After a throw the text is empty or incomplete, so the outcome is returned in its place.
        return outcome == "ok" ? read : outcome;
    };
    const auto asked = [&](const std::string& reply) {
        service.script("/v1/ask", {FakeCloudService::json(reply)});
        std::string read;
        const auto outcome = testing::cloudOutcomeOf([&] {
            // The reply holds an answer or searches: when answer() gives null, searches() is taken
            // to be set. Searches are written back as JSON, so a null field in the reply shows up
            // as a left-out key.
            const AskReply result = client.ask("q", "2025-03-14", 1, {});
            if (const auto* answer = result.answer()) {
                read = "answer " + answer->text;
                return;
            }
            read = "searches";
            for (const auto& search : result.searches()->searches) {
                read += " [" + nlohmann::ordered_json(search).dump() + "]";
            }
        });
        return outcome == "ok" ? read : outcome;
    };
    const auto cleaned = [&](const std::string& reply) {
        service.script("/v1/clean", {FakeCloudService::json(reply)});
        std::string read;
        const auto outcome = testing::cloudOutcomeOf([&] {
            read = client
                       .clean("t", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                              testing::distantCloudDeadline())
                       .text;
        });
        return outcome == "ok" ? read : outcome;
    };
    // Known keys must have the right type, extra keys are ignored, and null counts as absent for
    // optional ones. In an ask reply searches win over an answer, even as an empty list, while
    // null searches let the answer through. A malformed search fails the reply although an answer
    // is there. An object with neither can be parsed but says nothing, so it gives unexpected with
    // status -1 and not decoding.
    const struct {
        std::function<std::string(const std::string&)> read;
        const char* reply;
        const char* expected;
    } cases[] = {
        {notes, R"({"markdown":"# N","title":"Sync"})", "# N / Sync"},
        {notes, R"({"markdown":"# N","title":null})", "# N / no title"},
        {notes, R"({"markdown":"# N"})", "# N / no title"},
        {notes, R"({"title":"Sync"})", "decoding"},
        {notes, R"({"markdown":null})", "decoding"},
        {notes, R"({"markdown":5})", "decoding"},
        {notes, R"({"markdown":"# N","title":7})", "decoding"},
        {asked, R"({"answer":"In March.","confidence":{"x":1}})", "answer In March."},
        {asked, R"({"searches":[],"answer":"In March."})", "searches"},
        {asked, R"({"searches":null,"answer":"In March."})", "answer In March."},
        {asked,
         R"({"searches":[{"query":"budget","after":null,"title":"Sync"},)"
         R"({"query":"q3","before":"2025-03-01"}]})",
         R"(searches [{"query":"budget","title":"Sync"}] [{"query":"q3","before":"2025-03-01"}])"},
        {asked, R"({"searches":[{"after":"2025-01-01"}],"answer":"x"})", "decoding"},
        {asked, R"({"searches":["budget"]})", "decoding"},
        {asked, R"({"searches":{"query":"budget"}})", "decoding"},
        {asked, R"({"answer":5})", "decoding"},
        {asked, R"({})", "unexpected(-1)"},
        {asked, R"({"searches":null,"answer":null})", "unexpected(-1)"},
        {asked, R"([])", "decoding"},
        {asked, "", "decoding"},
        {asked, "not json", "decoding"},
        {cleaned, R"({"text":"Cleaned.","model":"m"})", "Cleaned."},
        {cleaned, R"({"text":null})", "decoding"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.read(row.reply), row.expected) << row.reply;
    }
}

// Entries may come in either order and dur may follow another parameter, as in
// upstream;desc=model;dur=98. The total goes to the second field of the result and upstream to the
// third.
TEST_F(CloudWireBodiesTest, CleanupTimingComesFromTheServerTimingHeader) {
    const auto timing = [&](std::vector<std::pair<std::string, std::string>> headers) {
        service.script("/v1/clean", {FakeCloudService::json(R"({"text":"Cleaned."})", std::move(headers))});
        return client.clean("t", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            testing::distantCloudDeadline());
    };
    EXPECT_EQ(timing({{"Server-Timing", "total;dur=123, upstream;desc=model;dur=98"}}),
              (TamselAPI::CleanResult{"Cleaned.", 123, 98}));
    // Names match without regard to case, and repeated fields are read as one list.
    EXPECT_EQ(timing({{"server-timing", "upstream;dur=5"}, {"SERVER-TIMING", "total;dur=40"}}),
              (TamselAPI::CleanResult{"Cleaned.", 40, 5}));
    // Without the header the text is still returned and both times are nullopt.
    EXPECT_EQ(timing({}), (TamselAPI::CleanResult{"Cleaned.", std::nullopt, std::nullopt}));
}

} // namespace
} // namespace tamsel
