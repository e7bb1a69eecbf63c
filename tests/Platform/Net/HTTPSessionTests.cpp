/*
 * Runs HTTPSession against loopback servers whose handlers script each answer, then checks both
 * what the client reports and what the server received. RecordingHandler keeps the order of the
 * streaming callbacks, and failureKind turns an expected TransportError into a value to compare.
 * Request counts show whether something was sent at all. The offline switch and the environment
 * variables reach beyond one session, so the tests that change them also limit how long the change
 * lasts.
 */
#include "Platform/Net/HTTPSession.h"

#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Net/NetworkAccess.h"
#include "Platform/Net/TransportError.h"
#include "tests/Support/LoopbackHTTPServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using namespace std::chrono_literals;
using platform::HTTPRequest;
using platform::HTTPResponse;
using platform::HTTPSession;
using platform::HTTPStreamHandler;
using platform::TransportError;
using platform::URL;
using tamsel::testing::LoopbackConnection;
using tamsel::testing::LoopbackHTTPServer;
using tamsel::testing::LoopbackRequest;
using Kind = TransportError::Kind;

HTTPRequest get(const std::string& url) {
    // The parsed URL is dereferenced directly, so the text must be a valid URL.
    return HTTPRequest(*URL::fromString(url));
}

// What a handler saw, in order: "head <status>", then one entry per chunk.
class RecordingHandler : public HTTPStreamHandler {
public:
    Disposition didReceiveResponse(const HTTPResponse& response) override {
        events.push_back("head " + std::to_string(response.statusCode));
        // Refusing here must end the request with Kind::cancelled before a body chunk is
        // delivered.
        return refuseHead ? Disposition::cancel : Disposition::allow;
    }
    bool didReceiveData(std::string_view chunk) override {
        events.push_back("data");
        body.append(chunk);
        // The chunk is stored before the limit is tested, so the one that reaches the limit is
        // still in the body. Returning false asks the session to stop.
        return body.size() < stopAfterBytes;
    }

    bool refuseHead = false;
    // The cast of -1 gives the largest size_t, which means no limit by default.
    std::size_t stopAfterBytes = static_cast<std::size_t>(-1);
    std::vector<std::string> events;
    std::string body;
};

// Returns the kind of the transport error the request throws. Exceptions of other types pass
// through and fail the test. A request that succeeds is recorded as a failure, and the returned
// kind is then just a filler.
Kind failureKind(const std::function<void()>& request) {
    try {
        request();
    } catch (const TransportError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no transport error";
    return Kind::other;
}

// A port on 127.0.0.1 that nothing listens on.
int closedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets bind pick a free one; getsockname then writes the chosen
    // port back into this structure, and closing the socket leaves it without a listener.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    // The port is stored in network byte order and has to be converted before it goes into a URL.
    return ntohs(address.sin_port);
}

TEST(HTTPSessionTest, SendsMethodHeadersAndBodyAndReturnsTheAnswer) {
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 201, "got " + std::to_string(request.body.size()),
                                    {{"X-Reply", "one"}, {"x-reply", "two"}});
    });
    HTTPRequest request = get(server.baseURL() + "/upload?x=1");
    request.method = "POST";
    request.headers.set("X-Test", "yes");
    request.headers.set("Content-Type", "application/json");
    request.body = std::string(5000, 'b');

    const auto result = HTTPSession().data(request);
    EXPECT_EQ(result.response.statusCode, 201);
    EXPECT_EQ(result.body, "got 5000");
    // Two headers whose names differ only in case are joined in order of arrival, and the lookup
    // ignores case as well.
    EXPECT_EQ(result.response.value("X-REPLY"), "one, two");
    // The body "got 5000" has 8 characters.
    EXPECT_EQ(result.response.expectedContentLength, 8);
    EXPECT_EQ(result.response.url.string(), server.baseURL() + "/upload?x=1");

    // at() throws if no request arrived, which fails the test instead of reading past the end.
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/upload?x=1");
    EXPECT_EQ(received.header("X-Test"), "yes");
    EXPECT_EQ(received.body.size(), 5000u);
    // A larger body goes at once instead of waiting for a "100 Continue".
    EXPECT_FALSE(received.header("Expect").has_value());
}

TEST(HTTPSessionTest, ErrorStatusesAreAnswersNotFailures) {
    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 404, "missing");
    });
    // An exception for the 404 would end the test here; the status has to come back with its body.
    const auto result = HTTPSession().data(get(server.baseURL() + "/x"));
    EXPECT_EQ(result.response.statusCode, 404);
    EXPECT_EQ(result.body, "missing");
}

TEST(HTTPSessionTest, TheHeadArrivesFirstAndCanBeRefused) {
    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 200, std::string(300000, 'z'));
    });
    RecordingHandler streaming;
    const auto response = HTTPSession().stream(get(server.baseURL() + "/big"), streaming);
    EXPECT_EQ(response.statusCode, 200);
    // The head and at least one chunk. The exact number of chunks depends on how the bytes arrive,
    // so it is not checked.
    ASSERT_GE(streaming.events.size(), 2u);
    EXPECT_EQ(streaming.events.front(), "head 200");
    EXPECT_EQ(streaming.body.size(), 300000u);

    RecordingHandler refusing;
    refusing.refuseHead = true;
    EXPECT_EQ(failureKind([&] { HTTPSession().stream(get(server.baseURL() + "/big"), refusing); }),
              Kind::cancelled);
    // The head is the sole entry: no data may follow a refusal.
    EXPECT_EQ(refusing.events, std::vector<std::string>{"head 200"});

    RecordingHandler stopping;
    // Any chunk with content reaches this limit, so the first one stops the transfer and the
    // record ends with two entries, the head and that chunk.
    stopping.stopAfterBytes = 1;
    EXPECT_EQ(failureKind([&] { HTTPSession().stream(get(server.baseURL() + "/big"), stopping); }),
              Kind::cancelled);
    EXPECT_EQ(stopping.events.size(), 2u);
}

TEST(HTTPSessionTest, CancellingFromAnotherThreadEndsTheRequestAtOnce) {
    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        // The head promises 1000 bytes but 4 follow, so the client is left waiting in the middle
        // of the body and has to be ended by the stop token.
        connection.sendHead(200, {{"Content-Length", "1000"}});
        connection.send("some");
        connection.holdUntil([] { return false; });
    });
    // Declared before the thread that uses it: the jthread is destroyed first and joins, so its
    // references to the stop source and the server stay valid.
    std::stop_source stop;
    RecordingHandler handler;
    std::jthread canceller([&] {
        // Waiting for the server to see the request makes the stop hit a running transfer rather
        // than one that has not begun.
        while (server.requestCount() == 0)
            std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureKind(
                  [&] { HTTPSession().stream(get(server.baseURL() + "/slow"), handler, stop.get_token()); }),
              Kind::cancelled);
    // The bound shows that the stop interrupts the wait itself, with room for the 20 ms pause and
    // a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms);

    // Cancelled before it starts: nothing is sent.
    EXPECT_EQ(failureKind([&] { HTTPSession().data(get(server.baseURL() + "/slow"), stop.get_token()); }),
              Kind::cancelled);
    // The count is still the one from the first request, so the second did not reach the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HTTPSessionTest, TheIdleTimeOutLimitsSilenceNotTheWholeTransfer) {
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        connection.sendHead(200, {{"Content-Length", "6"}});
        // This path sends the head and then no body, so the silence runs into the 100 ms limit set
        // below.
        if (request.path == "/silent") {
            connection.holdUntil([] { return false; });
            return;
        }
        // Six pauses of 200 ms add up to 1.2 s, longer than the 800 ms limit, while each single
        // gap stays well under it.
        for (int piece = 0; piece < 6; ++piece) {
            std::this_thread::sleep_for(200ms);
            connection.send("x");
        }
    });
    HTTPRequest silent = get(server.baseURL() + "/silent");
    silent.idleTimeout = 100ms;
    RecordingHandler handler;
    EXPECT_EQ(failureKind([&] { HTTPSession().stream(silent, handler); }), Kind::timedOut);

    // 1.2 s in all, but never 0.8 s without a byte (wide margins: a busy machine stretches the pauses).
    HTTPRequest steady = get(server.baseURL() + "/steady");
    steady.idleTimeout = 800ms;
    EXPECT_EQ(HTTPSession().data(steady).body, "xxxxxx");
}

TEST(HTTPSessionTest, RedirectsAreFollowedAndCredentialsStayWithTheFirstOrigin) {
    // Declared before the redirecting server, whose handler refers to it, so that it outlives that
    // handler.
    LoopbackHTTPServer other([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 200, "elsewhere");
    });
    LoopbackHTTPServer server([&](const LoopbackRequest& request, LoopbackConnection& connection) {
        if (request.path == "/start")
            LoopbackHTTPServer::respond(connection, 302, "", {{"Location", "/next"}});
        else if (request.path == "/away")
            LoopbackHTTPServer::respond(connection, 307, "", {{"Location", other.baseURL() + "/target"}});
        else if (request.path == "/form")
            LoopbackHTTPServer::respond(connection, 303, "", {{"Location", "/next"}});
        else
            LoopbackHTTPServer::respond(connection, 200, request.method + " here");
    });

    HTTPRequest local = get(server.baseURL() + "/start");
    local.headers.set("Authorization", "Bearer secret");
    RecordingHandler handler;
    const auto response = HTTPSession().stream(local, handler);
    EXPECT_EQ(handler.events.front(), "head 200"); // the redirect's own head is not handed over
    EXPECT_EQ(handler.body, "GET here");
    // The relative location is resolved against the first URL, and the response reports the
    // address finally reached.
    EXPECT_EQ(response.url.string(), server.baseURL() + "/next");
    // Index 0 is /start and index 1 is /next. The origin is unchanged, so the credentials go
    // along.
    EXPECT_EQ(server.requests().at(1).header("Authorization"), "Bearer secret");

    HTTPRequest away = get(server.baseURL() + "/away");
    away.headers.set("Authorization", "Bearer secret");
    away.headers.set("Range", "bytes=5-");
    EXPECT_EQ(HTTPSession().data(away).body, "elsewhere");
    const auto reached = other.requests().at(0);
    // The second server listens on another port and is therefore another origin. Authorization
    // must be dropped there, while Range has to survive or the answer would cover the wrong bytes.
    EXPECT_FALSE(reached.header("Authorization").has_value());
    EXPECT_EQ(reached.header("Range"), "bytes=5-");

    HTTPRequest form = get(server.baseURL() + "/form");
    // A 303 turns the POST into a GET for the next request; the server echoes the method so the
    // body reveals it.
    form.method = "POST";
    form.body = "a=1";
    EXPECT_EQ(HTTPSession().data(form).body, "GET here");
}

TEST(HTTPSessionTest, ARequestThatFollowsNoRedirectGetsTheRedirectAsItsAnswer) {
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        if (request.path == "/start") {
            LoopbackHTTPServer::respond(connection, 302, "moved", {{"Location", "/next"}});
        } else {
            LoopbackHTTPServer::respond(connection, 200, "next");
        }
    });
    HTTPRequest request = get(server.baseURL() + "/start");
    request.method = "POST";
    request.body = "{}";
    request.headers.set("Authorization", "Bearer secret");
    // With redirects off, the 302 is an ordinary answer: its head and body reach the handler, and
    // the location is left for the caller to read.
    request.followsRedirects = false;

    RecordingHandler handler;
    const auto response = HTTPSession().stream(request, handler);
    EXPECT_EQ(response.statusCode, 302);
    EXPECT_EQ(response.value("Location"), "/next");
    EXPECT_EQ(handler.events.front(), "head 302");
    EXPECT_EQ(handler.body, "moved");
    // A single request shows that /next was not fetched.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(HTTPSessionTest, TheOverallTimeOutLimitsTheWholeExchangeEvenWhileBytesFlow) {
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        if (request.path == "/redirect") {
            // The pause uses up 250 ms of the 1000 ms, which leaves about 750 ms for the silent
            // second hop.
            std::this_thread::sleep_for(250ms);
            LoopbackHTTPServer::respond(connection, 302, "", {{"Location", "/silent"}});
            return;
        }
        connection.sendHead(200, {{"Content-Length", "1000"}});
        if (request.path == "/silent") {
            connection.holdUntil([] { return false; });
            return;
        }
        // Left alone, this would run for about 20 s. A failed send ends it early once the client
        // has gone.
        for (int piece = 0; piece < 1000 && connection.send("x"); ++piece) {
            std::this_thread::sleep_for(20ms);
        }
    });
    // Returns how long the request took to fail. Both limits report Kind::timedOut, so the elapsed
    // time is what tells the overall limit from the idle one.
    const auto timeToFail = [&](const std::string& path, std::chrono::milliseconds idle) {
        HTTPRequest request = get(server.baseURL() + path);
        request.idleTimeout = idle;
        request.totalTimeout = 1000ms;
        const auto started = std::chrono::steady_clock::now();
        RecordingHandler handler;
        EXPECT_EQ(failureKind([&] { HTTPSession().stream(request, handler); }), Kind::timedOut) << path;
        return std::chrono::steady_clock::now() - started;
    };
    // A byte every 20 ms never trips the idle limit; the overall one ends the transfer. The margins are
    // wide, as a busy machine stretches the pauses.
    const auto trickling = timeToFail("/trickle", 500ms);
    EXPECT_GE(trickling, 1000ms);
    EXPECT_LT(trickling, 2000ms);
    // The limit spans the redirect chain: the second hop gets only what the first left of it.
    const auto redirected = timeToFail("/redirect", 0ms);
    // The idle limit passed here is zero, which has to mean no idle limit; otherwise the silent
    // hop would fail well before 1000 ms.
    EXPECT_GE(redirected, 1000ms);
    EXPECT_LT(redirected, 2000ms);
}

TEST(HTTPSessionTest, OnlyTheSessionsOwnProxyIsUsed) {
    LoopbackHTTPServer proxy([](const LoopbackRequest& request, LoopbackConnection& connection) {
        // A client talking to an HTTP proxy puts the full URL in the request line, so echoing the
        // target shows how the request was addressed.
        LoopbackHTTPServer::respond(connection, 200, "via proxy " + request.target);
    });
    LoopbackHTTPServer origin([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 200, "direct");
    });
    tamsel::testing::ScopedEnvironment environment;
    // libcurl reads proxy variables from the environment by itself, so the session has to override
    // that. The direct answer and the zero count below prove that it does.
    environment.set("http_proxy", proxy.baseURL());
    environment.set("HTTP_PROXY", proxy.baseURL());
    environment.set("all_proxy", proxy.baseURL());

    EXPECT_EQ(HTTPSession().data(get(origin.baseURL() + "/file")).body, "direct");
    EXPECT_EQ(proxy.requestCount(), 0u);

    platform::HTTPSessionConfiguration configuration;
    configuration.proxies.http = platform::ProxyServer{"127.0.0.1", proxy.port()};
    // The name never resolves: the proxy is asked instead.
    EXPECT_EQ(HTTPSession(configuration).data(get("http://model-hub.invalid/file")).body,
              "via proxy http://model-hub.invalid/file");
}

TEST(HTTPSessionTest, TheOfflineSwitchStopsEveryRequestBeforeItIsSent) {
    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 200, "x");
    });
    // The switch is static and affects every session in the process, so it has to be turned off
    // again below. The EXPECT checks between do not leave the test on failure, so the reset is
    // still reached.
    platform::NetworkAccess::setOffline(true);
    RecordingHandler handler;
    EXPECT_THROW(HTTPSession().data(get(server.baseURL() + "/x")), platform::NetworkOfflineError);
    EXPECT_THROW(HTTPSession().stream(get(server.baseURL() + "/x"), handler), platform::NetworkOfflineError);
    EXPECT_THROW(HTTPSession().download(get(server.baseURL() + "/x")), platform::NetworkOfflineError);
    platform::NetworkAccess::setOffline(false);
    // The count is taken before the last request, which then shows that the session works again
    // once the switch is off.
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(HTTPSession().data(get(server.baseURL() + "/x")).body, "x");
}

TEST(HTTPSessionTest, TransportFailuresCarryTheKindsTheRetryRulesClassify) {
    // Nothing listens on the port, so the connection attempt itself fails before any HTTP is
    // exchanged.
    EXPECT_EQ(failureKind(
                  [] { HTTPSession().data(get("http://127.0.0.1:" + std::to_string(closedPort()) + "/")); }),
              Kind::cannotConnectToHost);

    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        // The handler returns after 50 of the promised 100 bytes. The body then ends too early,
        // which must count as a lost connection and not as a complete answer.
        connection.sendHead(200, {{"Content-Length", "100"}});
        connection.send(std::string(50, 'x'));
    });
    EXPECT_EQ(failureKind([&] { HTTPSession().data(get(server.baseURL() + "/short")); }),
              Kind::networkConnectionLost);
}

TEST(HTTPSessionTest, AHeaderValueWithALineBreakIsRefusedBeforeAnythingIsSent) {
    LoopbackHTTPServer server([](const LoopbackRequest&, LoopbackConnection& connection) {
        LoopbackHTTPServer::respond(connection, 200, "x");
    });
    HTTPRequest request = get(server.baseURL() + "/x");
    // Sent as it is, the line break would end this header and make the rest a header of its own.
    request.headers.set("Authorization", "Bearer a\r\nX-Injected: 1");
    // The caller's mistake is reported as std::invalid_argument rather than TransportError, so it
    // is kept apart from network failures.
    EXPECT_THROW(HTTPSession().data(request), std::invalid_argument);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(HTTPSessionTest, DownloadsGoToAPrivateTemporaryFile) {
    tamsel::testing::TemporaryDirectory temporary;
    tamsel::testing::ScopedEnvironment environment;
    // Pointing TMPDIR at an empty directory lets the test check where the file is created and
    // whether anything is left behind.
    environment.set("TMPDIR", temporary.path().string());
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        if (request.path == "/short") {
            connection.sendHead(200, {{"Content-Length", "100"}});
            connection.send("partial");
            return;
        }
        LoopbackHTTPServer::respond(connection, 200, "file body");
    });

    const auto result = HTTPSession().download(get(server.baseURL() + "/file"));
    EXPECT_EQ(result.file.parent_path(), temporary.path());
    EXPECT_EQ(std::filesystem::file_size(result.file), 9u);
    const auto permissions = std::filesystem::status(result.file).permissions();
    // The mask removes bits outside the read, write and execute permissions. The comparison is
    // exact, so any access for group or others fails the test.
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // A finished download belongs to the caller, who has to delete it. The check for an empty
    // directory below depends on this.
    std::filesystem::remove(result.file);

    EXPECT_THROW(HTTPSession().download(get(server.baseURL() + "/short")), TransportError);
    // The failed download had received 7 of 100 bytes; its partial file must be gone.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST(HTTPSessionTest, ABodyLongerThanTheRequestTakesFailsTheRequest) {
    tamsel::testing::TemporaryDirectory temporary;
    tamsel::testing::ScopedEnvironment environment;
    environment.set("TMPDIR", temporary.path().string());
    LoopbackHTTPServer server([](const LoopbackRequest& request, LoopbackConnection& connection) {
        if (request.path == "/told") {
            LoopbackHTTPServer::respond(connection, 200, std::string(2000, 't'));
        } else if (request.path == "/claimed") {
            // Far more than an answer in memory may hold, and never sent.
            connection.sendHead(200, {{"Content-Length", "1000000000"}});
            connection.holdUntil([] { return false; });
        } else {
            // No length, and no end until the client goes away.
            connection.sendHead(200, {});
            const std::string piece(65536, 'u');
            // The loop is capped at 16384 pieces of 65536 bytes, 1 GiB in all, and stops sooner
            // when the client closes the connection and send fails.
            for (int sent = 0; sent < 16384 && connection.send(piece); ++sent) {
            }
        }
    });
    // Builds a request with its own body limit. Requests made with get alone keep the default one.
    const auto limited = [&](const std::string& path, std::int64_t limit) {
        HTTPRequest request = get(server.baseURL() + path);
        request.maximumBodyBytes = limit;
        return request;
    };
    // The limit is inclusive: 2000 bytes pass a limit of 2000, and a limit of 1999 refuses them.
    EXPECT_EQ(HTTPSession().data(limited("/told", 2000)).body.size(), 2000u);
    EXPECT_THROW(HTTPSession().data(limited("/told", 1999)), platform::ResponseTooLargeError);
    EXPECT_THROW(HTTPSession().data(limited("/untold", 100000)), platform::ResponseTooLargeError);
    // No limit is set on this request, so the default for an answer held in memory applies. The
    // announced length alone is enough to refuse it, as the body is not sent.
    EXPECT_THROW(HTTPSession().data(get(server.baseURL() + "/claimed")), platform::ResponseTooLargeError);

    RecordingHandler streaming;
    EXPECT_THROW(HTTPSession().stream(limited("/untold", 100000), streaming),
                 platform::ResponseTooLargeError);
    // Without an announced length the excess shows up while streaming. Chunks delivered before
    // that stay with the handler, but their total must not pass the limit.
    EXPECT_LE(streaming.body.size(), 100000u);
    RecordingHandler refused;
    EXPECT_THROW(HTTPSession().stream(limited("/told", 10), refused), platform::ResponseTooLargeError);
    // The announced 2000 bytes already exceed the limit of 10, so the request fails before even
    // the head is handed over.
    EXPECT_TRUE(refused.events.empty());
    EXPECT_THROW(HTTPSession().download(limited("/untold", 100000)), platform::ResponseTooLargeError);
    // A download that runs over the limit must also remove the file it had begun.
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

} // namespace
