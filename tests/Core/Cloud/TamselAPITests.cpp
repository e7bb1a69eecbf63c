// The cloud client against a fake service on 127.0.0.1: statuses, the credential, deadlines, time-outs,
// cancellation and what reaches the log.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/Logger.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Core/Cloud/CloudClientTestSupport.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using testing::cloudOutcomeOf;
using testing::distantCloudDeadline;
using testing::FakeCloudService;

// Every operation that answers, each as one call.
std::vector<std::pair<std::string, std::function<void(const TamselAPI&, std::stop_token)>>>
cloudOperations() {
    // Each name is also the last part of its path, which the stop test uses to find the request.
    // The warm-up is missing because it returns normally on failure. The cleanup gets a distant
    // deadline so that time is not what ends it, and its dictation and app id are looked for again
    // in the log test.
    return {
        {"clean",
         [](const TamselAPI& api, std::stop_token stop) {
             api.clean("so um yes", "com.example.mail", std::nullopt, std::nullopt, std::nullopt,
                       distantCloudDeadline(), stop);
         }},
        {"enhance", [](const TamselAPI& api, std::stop_token stop) { api.enhance({}, "notes", {}, stop); }},
        {"ask",
         [](const TamselAPI& api, std::stop_token stop) { api.ask("When?", "2025-03-14", 1, {}, stop); }},
        {"chat", [](const TamselAPI& api, std::stop_token stop) { api.chat(ChatRequestWire{}, stop); }},
    };
}

void scriptEveryPath(FakeCloudService& service, const FakeCloudService::Answer& answer) {
    // Includes the warm-up's path, which cloudOperations() doesn't cover.
    for (const char* path : {"/v1/clean", "/v1/warm", "/v1/enhance", "/v1/ask", "/v1/chat"}) {
        service.script(path, {answer});
    }
}

TEST(TamselAPITest, StatusesMapToTheirErrors) {
    FakeCloudService service;
    // A valid answer waits at the redirect's target, so a client that followed the redirect would
    // report "ok".
    service.script("/moved", {FakeCloudService::json(R"({"answer":"elsewhere"})")});
    const TamselAPI client = testing::cloudClientOf(service);
    // Any 2xx status is accepted, even 299, but the body must still decode, so an empty 204 fails.
    // Outside 2xx the body doesn't count: a 400 with a valid answer is still an error. Server
    // errors run from 500 to 599, and 600 is merely unexpected.
    const struct {
        FakeCloudService::Answer answer;
        const char* expected;
    } cases[] = {
        {FakeCloudService::json(R"({"answer":"a"})"), "ok"},
        {{299, R"({"answer":"a"})", {}, false}, "ok"},
        {FakeCloudService::status(204), "decoding"},
        {{302, "", {{"Location", "/moved"}}, false}, "unexpected(302)"},
        {FakeCloudService::status(400, R"({"answer":"a"})"), "unexpected(400)"},
        {FakeCloudService::status(404), "unexpected(404)"},
        {FakeCloudService::status(600), "unexpected(600)"},
        {FakeCloudService::status(401), "unauthorized"},
        {FakeCloudService::status(413), "requestTooLarge"},
        {{429, "", {{"Retry-After", "3"}}, false}, "rateLimited"},
        {FakeCloudService::status(500), "serverError(500)"},
        {FakeCloudService::status(503), "serverError(503)"},
        {FakeCloudService::status(599), "serverError(599)"},
    };
    for (const auto& row : cases) {
        service.script("/v1/ask", {row.answer});
        EXPECT_EQ(cloudOutcomeOf([&] { client.ask("q", "2025-03-14", 1, {}); }), row.expected)
            << row.answer.status;
    }
    // The redirect is the answer: nothing of the request, its credential least of all, goes on.
    EXPECT_TRUE(service.requests("/moved").empty());
}

TEST(TamselAPITest, AReplyOfAnotherTypeThanJSONIsNotReadAsJSON) {
    FakeCloudService service;
    const TamselAPI client = testing::cloudClientOf(service);
    // The body is valid JSON in every row, so only the content type decides. Case and parameters
    // such as charset are ignored and a +json suffix is accepted, but a type that merely begins
    // like JSON, or an empty one, is not.
    const struct {
        const char* contentType;
        const char* expected;
    } cases[] = {
        {"application/json", "ok"},
        {"Application/JSON; charset=utf-8", "ok"},
        {"application/problem+json", "ok"},
        {"text/html", "decoding"},
        {"text/plain; charset=utf-8", "decoding"},
        {"application/jsonp", "decoding"},
        {"", "decoding"},
    };
    for (const auto& row : cases) {
        service.script("/v1/ask", {{200, R"({"answer":"a"})", {{"Content-Type", row.contentType}}, false}});
        EXPECT_EQ(cloudOutcomeOf([&] { client.ask("q", "2025-03-14", 1, {}); }), row.expected)
            << row.contentType;
    }
}

TEST(TamselAPITest, AReplyPastItsLimitIsRefusedWhileItArrives) {
    FakeCloudService service;
    const TamselAPI client = testing::cloudClientOf(service);
    // 5 * 1024 * 1024 makes 5'242'880 characters, which is over the limit; the 4'000'000 used
    // below, plus the JSON around them, are still within it.
    const std::string huge(5 * 1024 * 1024, 'a');
    service.script("/v1/ask", {FakeCloudService::json(R"({"answer":")" + huge + R"("})")});
    EXPECT_EQ(cloudOutcomeOf([&] { client.ask("q", "2025-03-14", 1, {}); }), "tooLarge");
    service.script("/v1/ask", {FakeCloudService::json(R"({"answer":")" + huge.substr(0, 4000000) + R"("})")});
    EXPECT_EQ(cloudOutcomeOf([&] { client.ask("q", "2025-03-14", 1, {}); }), "ok");
}

TEST(TamselAPITest, ACleanupFarLongerThanTheDictationCountsAsNone) {
    FakeCloudService service;
    const TamselAPI client = testing::cloudClientOf(service);
    // Sends one dictation and has the service return the given cleanup. The text goes into the
    // JSON unescaped, so it must not contain quotes or backslashes.
    const auto outcome = [&](const std::string& dictated, const std::string& cleaned) {
        service.script("/v1/clean", {FakeCloudService::json(R"({"text":")" + cleaned + R"("})")});
        return cloudOutcomeOf([&] {
            client.clean(dictated, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         distantCloudDeadline());
        });
    };
    // Repeats a whole string, since the letter with a combining mark used below is more than one
    // char and the string constructor repeats a single char only.
    const auto times = [](std::size_t count, const std::string& piece) {
        std::string text;
        for (std::size_t index = 0; index < count; ++index) {
            text += piece;
        }
        return text;
    };
    // The cleanup may have four times the characters of the dictation, but at least 2'000. "so um
    // yes" has 9, and four times that is just 36, so 2'000 applies.
    EXPECT_EQ(outcome("so um yes", times(2000, "a")), "ok");
    EXPECT_EQ(outcome("so um yes", times(2001, "a")), "unexpected(-1)");
    // For 1'000 characters the factor decides: 4'000 pass and 4'001 don't.
    EXPECT_EQ(outcome(times(1000, "b"), times(4000, "a")), "ok");
    EXPECT_EQ(outcome(times(1000, "b"), times(4001, "a")), "unexpected(-1)");
    // Characters, not bytes: an accented letter written with a combining mark is one.
    EXPECT_EQ(outcome(times(600, "b"), times(2400, "e\u0301")), "ok");
    // 600 characters allow 2'400. Each accented letter takes 3 bytes in UTF-8, so the accepted
    // text above is 7'200 bytes long.
    EXPECT_EQ(outcome(times(600, "b"), times(2401, "e\u0301")), "unexpected(-1)");
}

TEST(TamselAPITest, TheCredentialIsSentAsABearerAndWithoutOneNothingIsSent) {
    FakeCloudService service;
    // One body with all three keys serves as a valid reply on every path.
    scriptEveryPath(service, FakeCloudService::json(R"({"text":"t","markdown":"m","answer":"a"})"));

    // An empty credential is still one.
    testing::cloudClientOf(service, std::string()).warm();
    ASSERT_EQ(service.requests().size(), 1u);
    // The line break is added so that the header is also found when it is the last line of the
    // head. An empty credential leaves "Bearer " with nothing after it.
    EXPECT_NE((service.requests().back().head + "\r\n").find("\r\nAuthorization: Bearer \r\n"),
              std::string::npos);

    // Counts how often the client asks for its credential.
    std::atomic<int> asked = 0;
    const TamselAPI without(
        *platform::URL::fromString(service.baseURL()),
        [&]() -> std::optional<std::string> {
            ++asked;
            return std::nullopt;
        },
        platform::HTTPSession());
    for (const auto& [name, call] : cloudOperations()) {
        EXPECT_EQ(cloudOutcomeOf([&] { call(without, {}); }), "noCredential") << name;
    }
    // With no credential the warm-up simply returns, where the other operations throw.
    without.warm();
    // Asked afresh every time.
    EXPECT_EQ(asked, 5);
    // Still just the warm-up sent with the empty credential.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(TamselAPITest, ACleanupAtOrPastItsDeadlineFailsWithoutAskingOrSending) {
    FakeCloudService service;
    service.script("/v1/clean", {FakeCloudService::json(R"({"text":"t"})")});
    // This clock moves only when told to, so the deadlines below are met exactly.
    const auto clock = std::make_shared<platform::ManualClock>();
    std::atomic<int> asked = 0;
    // This client has no credential. If it asked for one before checking the deadline, the outcome
    // would be "noCredential" and not "timedOut".
    const TamselAPI client(
        *platform::URL::fromString(service.baseURL()),
        [&]() -> std::optional<std::string> {
            ++asked;
            return std::nullopt;
        },
        platform::HTTPSession(), clock);
    // A deadline equal to the present moment has already passed.
    for (const auto deadline : {clock->now(), clock->now() - 1ms}) {
        EXPECT_EQ(cloudOutcomeOf([&] {
                      client.clean("t", std::nullopt, std::nullopt, std::nullopt, std::nullopt, deadline);
                  }),
                  "timedOut");
    }
    EXPECT_EQ(asked, 0);

    // Time spent reading the credential counts too.
    const TamselAPI slowToAsk(
        *platform::URL::fromString(service.baseURL()),
        [&]() -> std::optional<std::string> {
            // Reading the credential uses up all of the two seconds the call is given. The
            // credential itself is valid, so only a second look at the deadline can end the call
            // before it sends.
            clock->advance(2s);
            return "secret";
        },
        platform::HTTPSession(), clock);
    EXPECT_EQ(cloudOutcomeOf([&] {
                  slowToAsk.clean("t", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                  clock->now() + 2s);
              }),
              "timedOut");
    EXPECT_TRUE(service.requests().empty());
}

TEST(TamselAPITest, ACleanupGetsExactlyTheTimeLeftUntilItsDeadline) {
    FakeCloudService service;
    service.script("/v1/clean", {FakeCloudService::silence()});
    const TamselAPI client = testing::cloudClientOf(service);
    // Unlike the test before, this one runs in real time against a service that never replies.
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = platform::ContinuousClock::shared()->now() + 1500ms;
    EXPECT_EQ(cloudOutcomeOf([&] {
                  client.clean("t", std::nullopt, std::nullopt, std::nullopt, std::nullopt, deadline);
              }),
              "timedOut");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // The lower bound allows 50 ms for differences between the clocks and timers, the upper one a
    // full second for a busy machine.
    EXPECT_GE(elapsed, 1450ms);
    EXPECT_LT(elapsed, 2500ms);
    // The request did go out, so it was the wait for a reply that ran into the deadline.
    EXPECT_EQ(service.requests().size(), 1u);
}

TEST(TamselAPITest, TheWarmUpGivesUpAfterFiveSecondsWhileTheOthersWaitLongerUntilStopped) {
    EXPECT_EQ(TamselAPI::enhanceTimeout, 190s);
    EXPECT_EQ(TamselAPI::askTimeout, 70s);
    EXPECT_EQ(TamselAPI::chatTimeout, 70s);

    FakeCloudService service;
    scriptEveryPath(service, FakeCloudService::silence());
    const TamselAPI client = testing::cloudClientOf(service);
    std::stop_source stop;
    std::vector<std::future<std::string>> waiting;
    for (const auto& [name, call] : cloudOperations()) {
        // The cleanup is left out because it is bound by its caller's deadline and has no fixed
        // time-out.
        if (name != "clean") {
            // The operation is copied into the task: the list it comes from is gone after the
            // loop, while the tasks run on. The client and the stop source are declared before the
            // futures, so they outlive the tasks that refer to them.
            waiting.push_back(std::async(std::launch::async, [&, call = call] {
                return cloudOutcomeOf([&] { call(client, stop.get_token()); });
            }));
        }
    }
    const auto started = std::chrono::steady_clock::now();
    // Blocks this thread for its five seconds, while the three other calls wait in their own
    // threads.
    client.warm();
    const auto warmed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(warmed, 4900ms);
    EXPECT_LT(warmed, 6500ms);

    std::this_thread::sleep_for(500ms);
    for (auto& outcome : waiting) {
        // A wait of zero only looks: timeout means that the call is still running.
        EXPECT_EQ(outcome.wait_for(0s), std::future_status::timeout);
    }
    stop.request_stop();
    for (auto& outcome : waiting) {
        // Checked before get(), which would otherwise block for as long as the call does.
        ASSERT_EQ(outcome.wait_for(2s), std::future_status::ready);
        EXPECT_EQ(outcome.get(), "transport cancelled");
    }
    // Three waiting calls and the warm-up; the time-out caused no second attempt.
    EXPECT_EQ(service.requests().size(), 4u);
}

TEST(TamselAPITest, AStopEndsACallWithTheTransportError) {
    FakeCloudService service;
    scriptEveryPath(service, FakeCloudService::silence());
    const TamselAPI client = testing::cloudClientOf(service);
    for (const auto& [name, call] : cloudOperations()) {
        std::stop_source stop;
        std::jthread stopper([&] {
            // Stops only after the request has arrived, so it is a call in flight that ends and
            // not one that never started.
            while (service.requests(std::string("/v1/") + name).empty()) {
                std::this_thread::sleep_for(1ms);
            }
            stop.request_stop();
        });
        EXPECT_EQ(cloudOutcomeOf([&] { call(client, stop.get_token()); }), "transport cancelled") << name;
    }
    // A warm-up that is stopped returns like any other that fails.
    std::stop_source stopped;
    // Stopped before the call begins; it must still return without throwing.
    stopped.request_stop();
    client.warm(stopped.get_token());
}

TEST(TamselAPITest, AnAddressThatWouldCarryTheCredentialInTheClearIsRefusedBeforeSending) {
    std::atomic<int> asked = 0;
    // Counts reads of the credential for whichever address is tried.
    const auto clientAt = [&](const std::string& base) {
        return TamselAPI(
            *platform::URL::fromString(base),
            [&]() -> std::optional<std::string> {
                ++asked;
                return "secret";
            },
            platform::HTTPSession());
    };
    // Plain http to a remote name, the same to an address in a private network, a scheme other
    // than http on this very computer, and a path with neither scheme nor host.
    for (const char* base : {"http://cloud.example", "http://10.0.0.1:8080", "ftp://127.0.0.1/", "/v1"}) {
        const TamselAPI client = clientAt(base);
        for (const auto& [name, call] : cloudOperations()) {
            EXPECT_EQ(cloudOutcomeOf([&] { call(client, {}); }), "transport secureConnectionFailed")
                << base << " " << name;
        }
        client.warm();
    }
    // The address is checked first, so the credential is not even read.
    EXPECT_EQ(asked, 0);

    // Plain http to this computer is fine, by name too.
    FakeCloudService service;
    service.script("/v1/ask", {FakeCloudService::json(R"({"answer":"a"})")});
    // Swaps the host for its name and keeps the port, so the call reaches the same fake service.
    const auto local =
        service.baseURL().replace(0, std::string("http://127.0.0.1").size(), "http://localhost");
    // The slash added to the base must not be doubled: the request is expected at exactly /v1/ask.
    EXPECT_EQ(cloudOutcomeOf([&] { clientAt(local + "/").ask("q", "2025-03-14", 1, {}); }), "ok");
    EXPECT_EQ(service.requests("/v1/ask").size(), 1u);
}

TEST(TamselAPITest, NothingOfARequestReachesTheLog) {
    // Set up before the client, so that messages from its construction are caught too.
    platform::LogCapture capture;
    FakeCloudService service;
    scriptEveryPath(service, FakeCloudService::json(R"({"text":"t","markdown":"m","answer":"a"})"));
    const TamselAPI client = testing::cloudClientOf(service);
    for (const auto& [name, call] : cloudOperations()) {
        call(client, {});
    }
    client.warm();
    // The second pass fails every operation, as errors may be logged differently from successes.
    scriptEveryPath(service, FakeCloudService::status(500));
    for (const auto& [name, call] : cloudOperations()) {
        EXPECT_EQ(cloudOutcomeOf([&] { call(client, {}); }), "serverError(500)") << name;
    }
    // Four successes, one warm-up and four failures: all of them were really sent, so the search
    // of the log covers both kinds.
    EXPECT_EQ(service.requests().size(), 9u);
    for (const auto& message : capture.messages()) {
        // The credential and its header, the dictated text, the app it was meant for, the path and
        // the host.
        for (const char* secret :
             {testing::cloudTestCredential, "Bearer", "so um yes", "com.example.mail", "/v1/", "127.0.0.1"}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
    }
}

TEST(TamselAPITest, ServerTimingDurationsAreReadStrictly) {
    // Commas separate the entries and semicolons their parameters. Spaces, tabs and no-break
    // spaces around a name or parameter are ignored, but a line break or a space beside the equals
    // sign is not. Names are case-sensitive. The first entry of the name decides even if it has no
    // dur, as in "total, total;dur=7", and within an entry the first dur wins. The value is a
    // whole number with at most one sign. 9223372036854775807 is the largest that fits, and one
    // more gives no value instead of wrapping.
    const struct {
        std::optional<std::string> header;
        const char* metric;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"total;dur=123, upstream;desc=model;dur=98", "total", 123},
        {"total;dur=123, upstream;desc=model;dur=98", "upstream", 98},
        {"upstream;dur=5, total;dur=40", "total", 40},
        {"upstream;dur=5, total;dur=40", "upstream", 5},
        {"total; dur=12", "total", 12},
        {"\ttotal\t;\u00a0dur=4 ", "total", 4},
        {"total;desc=\"all\";dur=8;dur=9", "total", 8},
        {"total;dur=+7", "total", 7},
        {"total;dur=-3", "total", -3},
        {"total;dur=9223372036854775807", "total", 9223372036854775807},
        {"total;dur=12.5", "total", std::nullopt},
        {"total;dur = 12", "total", std::nullopt},
        {"Total;dur=12", "total", std::nullopt},
        {"total;DUR=12", "total", std::nullopt},
        {"total, total;dur=7", "total", std::nullopt},
        {"total;dur=", "total", std::nullopt},
        {"total;dur=12ms", "total", std::nullopt},
        {"total;dur=+-3", "total", std::nullopt},
        {"total;dur=9223372036854775808", "total", std::nullopt},
        {"total\n;dur=3", "total", std::nullopt},
        {"upstream;dur=5", "total", std::nullopt},
        {",,;", "total", std::nullopt},
        {"", "total", std::nullopt},
        {std::nullopt, "total", std::nullopt},
    };
    // An absent header is treated like an empty one: neither has a duration.
    for (const auto& row : cases) {
        EXPECT_EQ(TamselAPI::duration(row.header, row.metric), row.expected)
            << row.header.value_or("(none)") << " " << row.metric;
    }
}

} // namespace
} // namespace tamsel
