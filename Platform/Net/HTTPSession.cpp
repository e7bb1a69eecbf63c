/*
 * Runs a request and its redirects as a chain of single exchanges. data() and download() each
 * bring a handler, one gathering the body in a string and one writing it to a file, and both end
 * in the private stream(), which wraps the handler in a size check when there is a limit. Its loop
 * hands each hop to HTTPTransport and builds the next request from the previous one until an
 * answer comes without a redirect. Exceptions leave stream() uncaught, and download() removes its
 * file on their way out.
 */
#include "Platform/Net/HTTPSession.h"

#include <chrono>
#include <optional>
#include <system_error>
#include <utility>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Net/HTTPTransport.h"
#include "Platform/Net/NetworkAccess.h"
#include "Platform/Net/TransportError.h"

namespace platform {

namespace {

constexpr int maximumRedirects = 16;

// The next request of a redirect chain. A 303, and a 301 or 302 after a POST, turn into a GET as
// browsers do; credentials stay behind when the chain leaves the first request's origin.
HTTPRequest redirected(const HTTPRequest& previous, URL target, int status, const URL::Origin& firstOrigin) {
    // Copies the previous hop, not the first request, so an Authorization once removed stays away
    // even if a later hop returns to the first origin. A 307 or 308 keeps method and body.
    HTTPRequest next = previous;
    next.url = std::move(target);
    if (status == 303 || ((status == 301 || status == 302) && previous.method == "POST")) {
        next.method = "GET";
        next.body.clear();
        next.headers.remove("Content-Type");
        next.headers.remove("Content-Length");
    }
    if (next.url.origin() != firstOrigin) {
        next.headers.remove("Authorization");
    }
    return next;
}

class CollectingHandler final : public HTTPStreamHandler {
public:
    Disposition didReceiveResponse(const HTTPResponse&) override { return Disposition::allow; }
    bool didReceiveData(std::string_view chunk) override {
        body.append(chunk);
        return true;
    }

    std::string body;
};

class FileWritingHandler final : public HTTPStreamHandler {
public:
    explicit FileWritingHandler(File& file) : file_(file) {}

    Disposition didReceiveResponse(const HTTPResponse&) override { return Disposition::allow; }
    bool didReceiveData(std::string_view chunk) override {
        file_.write(chunk);
        return true;
    }

private:
    File& file_;
};

// Passes the answer on while its body stays within `limit` bytes: a longer one is refused from its
// "Content-Length" before any body byte, or at the chunk that goes past the limit.
class BodyLimitingHandler final : public HTTPStreamHandler {
public:
    BodyLimitingHandler(HTTPStreamHandler& handler, std::int64_t limit) : handler_(handler), limit_(limit) {}

    Disposition didReceiveResponse(const HTTPResponse& response) override {
        // An unknown length, -1, passes any limit from 0 up and is left to the count in
        // didReceiveData.
        if (response.expectedContentLength > limit_) {
            throw ResponseTooLargeError();
        }
        return handler_.didReceiveResponse(response);
    }
    // Has to be forwarded: the base version does nothing, so the wrapped handler would miss the
    // redirect's head.
    void willFollowRedirect(const HTTPResponse& redirect) override { handler_.willFollowRedirect(redirect); }
    bool didReceiveData(std::string_view chunk) override {
        // Counted before passing on: with a limit of 10, chunks of 6 and 5 make 11, so the handler
        // gets the first chunk but not the second.
        received_ += static_cast<std::int64_t>(chunk.size());
        if (received_ > limit_) {
            throw ResponseTooLargeError();
        }
        return handler_.didReceiveData(chunk);
    }

private:
    HTTPStreamHandler& handler_;
    const std::int64_t limit_;
    std::int64_t received_ = 0;
};

} // namespace

HTTPSession::HTTPSession(HTTPSessionConfiguration configuration) : configuration_(std::move(configuration)) {}

HTTPResponse HTTPSession::stream(const HTTPRequest& request, HTTPStreamHandler& handler,
                                 std::stop_token stop) const {
    return stream(request, handler, request.maximumBodyBytes, std::move(stop));
}

HTTPResponse HTTPSession::stream(const HTTPRequest& request, HTTPStreamHandler& target,
                                 std::optional<std::int64_t> bodyLimit, std::stop_token stop) const {
    // Lives outside the `if` because `handler` refers to it for the whole chain.
    std::optional<BodyLimitingHandler> limiting;
    if (bodyLimit) {
        limiting.emplace(target, *bodyLimit);
    }
    HTTPStreamHandler& handler = limiting ? static_cast<HTTPStreamHandler&>(*limiting) : target;
    if (NetworkAccess::isOffline()) {
        throw NetworkOfflineError();
    }
    const auto firstOrigin = request.url.origin();
    // Later hops are compared with this origin to decide about credentials, so an address without
    // one is refused before anything is sent.
    if (!firstOrigin) {
        throw TransportError(TransportError::Kind::other);
    }

    // The overall limit spans the whole redirect chain: each hop gets what is left of it.
    const bool hasTotalLimit = request.totalTimeout.count() > 0;
    const auto totalDeadline = std::chrono::steady_clock::now() + request.totalTimeout;
    HTTPRequest current = request;
    for (int redirects = 0;; ++redirects) {
        if (hasTotalLimit) {
            // Rounded up, so that 0.4 ms left becomes 1 and not 0, which a request takes as no
            // limit. A spent limit therefore throws here instead of being passed on.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(totalDeadline -
                                                                           std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                throw TransportError(TransportError::Kind::timedOut);
            }
            current.totalTimeout = left;
        }
        auto result = HTTPTransport::shared().perform(configuration_, current, handler, stop);
        if (!result.redirect) {
            return std::move(result.response);
        }
        // Tested after the exchange: 16 redirects are followed, and a 17th, answering the 17th
        // exchange, throws.
        if (redirects == maximumRedirects) {
            throw TransportError(TransportError::Kind::tooManyRedirects);
        }
        handler.willFollowRedirect(result.response);
        current = redirected(current, std::move(*result.redirect), result.response.statusCode, *firstOrigin);
    }
}

HTTPSession::DataResult HTTPSession::data(const HTTPRequest& request, std::stop_token stop) const {
    CollectingHandler handler;
    HTTPResponse response =
        stream(request, handler, request.maximumBodyBytes.value_or(defaultDataBodyLimit), std::move(stop));
    return {std::move(handler.body), std::move(response)};
}

HTTPSession::DownloadResult HTTPSession::download(const HTTPRequest& request, std::stop_token stop) const {
    // stream() checks this too, but asking first avoids creating a file for a request that will
    // not run.
    if (NetworkAccess::isOffline()) {
        throw NetworkOfflineError();
    }
    const auto path = StandardDirectories::temporary() / (UUID::random().uuidString() + ".download");
    File file = File::createExclusive(path);
    try {
        FileWritingHandler handler(file);
        HTTPResponse response = stream(request, handler, std::move(stop));
        // Closed inside the `try`, so that the file is also removed if closing it throws.
        file.close();
        return {path, std::move(response)};
    } catch (...) {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, so the original
        // exception is the one passed on.
        std::filesystem::remove(path, ignored);
        throw;
    }
}

} // namespace platform
