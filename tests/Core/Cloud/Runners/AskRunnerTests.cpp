// The ask runner against a scripted fake service on 127.0.0.1 and a real store of seeded meetings.
#include "Core/Cloud/Ask/AskRunner.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/Core/Cloud/CloudClientTestSupport.h"
#include "tests/Support/StoreBuilder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

using testing::FakeCloudService;
using Answer = FakeCloudService::Answer;

// Builds a reply that asks for searches. Queries are split at '|', so "budget plans|hiring" gives
// two entries, {"query":"budget plans"} and {"query":"hiring"}; an empty string gives an empty
// list.
Answer askSearches(const std::string& queries) {
    std::string searches;
    for (std::size_t begin = 0; begin < queries.size();) {
        // Once no '|' is left, find returns npos. Clamping it to the size ends the last piece with
        // the string, and the step past it then ends the loop.
        std::size_t end = std::min(queries.find('|', begin), queries.size());
        searches += (searches.empty() ? "" : ",") +
                    nlohmann::json{{"query", queries.substr(begin, end - begin)}}.dump();
        begin = end + 1;
    }
    return FakeCloudService::json(R"({"searches":[)" + searches + "]}");
}

Answer askAnswer(const std::string& text) {
    return FakeCloudService::json(nlohmann::json{{"answer", text}}.dump());
}

std::vector<std::string> passageIDs(const std::vector<AskPassageWire>& passages) {
    std::vector<std::string> ids;
    for (const AskPassageWire& passage : passages) {
        ids.push_back(passage.id);
    }
    return ids;
}

// Dereferences the answer unchecked, so the run must have ended in an answer.
std::vector<std::int64_t> citedNumbers(const AskRun& run) {
    std::vector<std::int64_t> numbers;
    for (const AskCitation& citation : run.outcome.answer()->citations) {
        numbers.push_back(citation.passage);
    }
    return numbers;
}

class AskRunnerTest : public ::testing::Test {
protected:
    // Meetings of which one passage each matches "budget" or "hiring".
    void seed(int budgetMeetings, int hiringMeetings) {
        // The index runs on from the budget meetings to the hiring ones: seed(3, 2) makes Budget 0
        // to 2, then Hiring 3 and 4, each at its own start time. Each passage starts at 65'000 ms,
        // which reads as 1:05.
        for (int index = 0; index < budgetMeetings + hiringMeetings; ++index) {
            const bool budget = index < budgetMeetings;
            const Meeting meeting = builder_.meeting((budget ? "Budget " : "Hiring ") + std::to_string(index),
                                                     tamsel::testing::onMarch14(index * 3'600.0));
            builder_.say(meeting, Segment::Channel::others,
                         {budget ? "the budget grows" : "hiring two engineers"}, 65'000);
        }
    }

    AskRun run(const std::string& question = "What happened?", std::stop_token stop = {}) {
        // Cleared so that rounds_ holds just the latest run, as some tests run several times.
        rounds_.clear();
        return runner_.run(
            question, [this](std::int64_t round) { rounds_.push_back(round); }, stop);
    }

    // The bodies the service received, oldest first.
    std::vector<nlohmann::json> bodies() const {
        std::vector<nlohmann::json> result;
        // The service keeps its requests from run to run, so a test that runs repeatedly has to
        // count from where the list stood before.
        for (const testing::LoopbackRequest& request : service_.requests("/v1/ask")) {
            result.push_back(nlohmann::json::parse(request.body));
        }
        return result;
    }

    // Members are built in this order and destroyed in reverse: the store needs the folder, the
    // client needs the service, and the runner needs both client and store.
    tamsel::testing::TemporaryDirectory folder_;
    tamsel::testing::StoreBuilder builder_{folder_.path()};
    FakeCloudService service_;
    TamselAPI cloud_ = testing::cloudClientOf(service_);
    AskRunner runner_{cloud_, builder_.store()};
    std::vector<std::int64_t> rounds_;
};

TEST_F(AskRunnerTest, AnAnswerAtOnceTakesOneRound) {
    // No passage has been sent when this answer comes, so its [P1] stays in the text but yields no
    // citation.
    service_.script("/v1/ask", {askAnswer("Nothing to cite [P1].")});
    const AskRun result = run("When?");
    EXPECT_EQ(result, (AskRun{AskOutcome::Answer{"Nothing to cite [P1].", {}}, 1, {}}));
    EXPECT_EQ(rounds_, std::vector<std::int64_t>{1});
    ASSERT_EQ(bodies().size(), 1u);
    EXPECT_EQ(bodies()[0]["question"], "When?");
    EXPECT_EQ(bodies()[0]["round"], 1);
    // The first round sends an empty list of searches rather than leaving the key out.
    EXPECT_EQ(bodies()[0]["searches"], nlohmann::json::array());
}

TEST_F(AskRunnerTest, SearchedPassagesGoOutNumberedAndTheAnswerCitesThem) {
    seed(3, 2);
    // No seeded meeting mentions "plans", yet "budget plans" finds all three budget passages: a
    // query need not match with every word.
    service_.script(
        "/v1/ask", {askSearches("budget plans|hiring"), askAnswer("Costs rose [P2], staff grew [P5] [P2].")});
    const AskRun result = run();

    EXPECT_EQ(rounds_, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(result.rounds, 2);
    EXPECT_EQ(passageIDs(result.passages), (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5"}));
    const std::vector<nlohmann::json> sent = bodies();
    ASSERT_EQ(sent.size(), 2u);
    const nlohmann::json& second = sent[1];
    EXPECT_EQ(second["round"], 2);
    // The queries of one round go back as one entry, with their passages in a single list: 3 for
    // budget and 2 for hiring make P1 to P5.
    ASSERT_EQ(second["searches"].size(), 1u);
    EXPECT_EQ(second["searches"][0]["queries"], (nlohmann::json{"budget plans", "hiring"}));
    EXPECT_EQ(second["searches"][0]["passages"].size(), 5u);
    EXPECT_EQ(second["searches"][0]["passages"][4]["id"], "P5");

    ASSERT_NE(result.outcome.answer(), nullptr);
    const std::vector<AskCitation>& citations = result.outcome.answer()->citations;
    // [P2] stands twice in the answer but is cited once.
    ASSERT_EQ(citations.size(), 2u);
    EXPECT_EQ(citations[0].passage, 2);
    // Passage numbers start at 1 and the list at 0, so P2 is passages[1] and P5 is passages[4].
    EXPECT_EQ(citations[0].meetingTitle, result.passages[1].meeting);
    EXPECT_EQ(citations[0].at, "1:05");
    EXPECT_EQ(citations[0].startMs, 65'000);
    EXPECT_EQ(citations[1].passage, 5);
    EXPECT_EQ(citations[1].meetingTitle, result.passages[4].meeting);
}

TEST_F(AskRunnerTest, TheAnswersMarkersAreTidiedAndOnlySentNumbersCited) {
    seed(3, 3);
    // Six passages go out, P1 to P6, so [P7] and [P1000] stay in the text uncited. A shared
    // bracket is split into one marker per passage, wide brackets become square ones and a
    // zero-width space inside a marker is dropped. Digits other than ASCII ones make no marker.
    const struct {
        std::string answer;
        std::string text;
        std::vector<std::int64_t> cited;
    } cases[] = {
        {"As discussed [P2, P5] and again [P2].", "As discussed [P2][P5] and again [P2].", {2, 5}},
        {"See 【P3】.", "See [P3].", {3}},
        {"See [P\u200B3].", "See [P3].", {3}},
        {"[P1000] [P7] [P6]", "[P1000] [P7] [P6]", {6}},
        {"[P\u0663] is no number", "[P\u0663] is no number", {}}, // Arabic-Indic three
    };
    for (const auto& item : cases) {
        // Every case asks for the same searches over the same store, so the passages are numbered
        // from P1 again and only the answer differs.
        service_.script("/v1/ask", {askSearches("budget|hiring"), askAnswer(item.answer)});
        const AskRun result = run();
        // Has to come before the lines below, which dereference the answer.
        ASSERT_NE(result.outcome.answer(), nullptr) << item.answer;
        EXPECT_EQ(result.passages.size(), 6u);
        EXPECT_EQ(result.outcome.answer()->text, item.text);
        EXPECT_EQ(citedNumbers(result), item.cited) << item.answer;
    }
}

TEST_F(AskRunnerTest, NothingFoundInTwoRoundsEndsWithTheDistinctQueries) {
    // One meeting is stored, so the empty result comes from the queries and not from an empty
    // store.
    seed(1, 0);
    service_.script("/v1/ask", {askSearches("the and|zebra"), askSearches("zebra|yeti")});
    const AskRun result = run();
    // "zebra" is asked for in both rounds and listed once, in the order of first asking. Two
    // rounds without a passage end the run, so the third round is never requested.
    EXPECT_EQ(result, (AskRun{AskOutcome::NotFound{std::nullopt, {"the and", "zebra", "yeti"}}, 2, {}}));
    EXPECT_EQ(rounds_, (std::vector<std::int64_t>{1, 2}));
    ASSERT_EQ(bodies().size(), 2u);
    // A query of stopwords only is still listed, with no passage.
    EXPECT_EQ(bodies()[1]["searches"],
              nlohmann::json::parse(R"([{"queries":["the and","zebra"],"passages":[]}])"));
}

TEST_F(AskRunnerTest, PassagesFoundOnlyInRoundTwoLeadToRoundThreeFromP1) {
    seed(2, 0);
    // Round one finds nothing and uses up no number, so the two budget passages of round two
    // become P1 and P2. Finding them is what earns the run its third round.
    service_.script("/v1/ask", {askSearches("zebra"), askSearches("budget"), askAnswer("Done [P1].")});
    const AskRun result = run();
    EXPECT_EQ(result.rounds, 3);
    EXPECT_EQ(rounds_, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(passageIDs(result.passages), (std::vector<std::string>{"P1", "P2"}));
    ASSERT_EQ(bodies().size(), 3u);
    EXPECT_EQ(bodies()[2]["round"], 3);
    // The empty search of round one is still sent along, which puts the passages in the second
    // entry.
    EXPECT_EQ(bodies()[2]["searches"].size(), 2u);
    EXPECT_EQ(bodies()[2]["searches"][1]["passages"][0]["id"], "P1");
    EXPECT_EQ(citedNumbers(result), std::vector<std::int64_t>{1});
}

TEST_F(AskRunnerTest, SearchesAskedForInRoundThreeFailTheRun) {
    seed(2, 2);
    // Round three is the last, so its reply has to be an answer. The search for "more" ends the
    // run, while the four passages of the first two rounds stay in the result.
    service_.script("/v1/ask", {askSearches("budget"), askSearches("hiring"), askSearches("more")});
    const AskRun result = run();
    EXPECT_EQ(result.outcome, AskOutcome(AskOutcome::Failed{"Couldn't get an answer. Try again."}));
    EXPECT_EQ(result.rounds, 3);
    EXPECT_EQ(rounds_, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(passageIDs(result.passages), (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
    EXPECT_EQ(bodies().size(), 3u);
}

TEST_F(AskRunnerTest, AFailedRoundTwoKeepsRoundOnesPassages) {
    seed(2, 0);
    // A server error, a refused credential, JSON with neither searches nor an answer, a body that
    // isn't JSON, and no reply at all: each must end in the same failure text.
    const Answer failures[] = {FakeCloudService::status(500), FakeCloudService::status(401),
                               FakeCloudService::json("{}"), FakeCloudService::json("not json"),
                               FakeCloudService::silence()};
    for (const Answer& failure : failures) {
        service_.script("/v1/ask", {askSearches("budget"), failure});
        // Earlier passes have left their requests in the list, so this one's second request is
        // number before + 2.
        const std::size_t before = bodies().size();
        // A request that never ends is given up as a time-out would be: here by stopping it.
        std::stop_source stop;
        // Declared after the stop source, so it is joined before the source it refers to is
        // destroyed.
        std::jthread stopper;
        if (failure.never) {
            stopper = std::jthread([&] {
                // Waits for the request of round two to arrive. A stop during round one would end
                // the run there, with one round and no passages.
                while (bodies().size() < before + 2) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                stop.request_stop();
            });
        }
        const AskRun result = run("What happened?", stop.get_token());
        EXPECT_EQ(result.outcome, AskOutcome(AskOutcome::Failed{std::string(AskRunner::failureText)}));
        EXPECT_EQ(result.rounds, 2);
        EXPECT_EQ(passageIDs(result.passages), (std::vector<std::string>{"P1", "P2"}));
    }
}

TEST_F(AskRunnerTest, AFailedFirstRoundFailsInRoundOne) {
    service_.script("/v1/ask", {FakeCloudService::status(503)});
    // The round that fails is counted although it brought nothing.
    EXPECT_EQ(run(), (AskRun{AskOutcome::Failed{"Couldn't get an answer. Try again."}, 1, {}}));
    // Without a credential the client throws before sending; the runner turns that into a failed
    // outcome as well, again in round one.
    const TamselAPI withoutCredential = testing::cloudClientOf(service_, std::nullopt);
    const AskRun result = AskRunner(withoutCredential, builder_.store()).run("Q", [](std::int64_t) {});
    EXPECT_EQ(result.rounds, 1);
    EXPECT_NE(result.outcome.failed(), nullptr);
}

} // namespace
} // namespace tamsel
