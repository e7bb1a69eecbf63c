#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Platform/Net/HTTPStreamHandler.h"

namespace platform {

// A request refused because the offline switch is on; nothing was sent.
class NetworkOfflineError : public Error {
public:
    NetworkOfflineError() : Error("Network access is switched off.") {}
};

// An answer whose body is longer than the request takes; what arrived of it is dropped.
class ResponseTooLargeError : public Error {
public:
    ResponseTooLargeError() : Error("The server's answer is larger than this request accepts.") {}
};

// Runs HTTP requests over libcurl, each on the calling thread and to its end. Redirects are followed
// unless the request says otherwise (an "Authorization" field only ever goes to the first request's
// origin); answers of any status are returned, not thrown. Requesting `stop`, from any thread, cancels
// a request at once.
//
// Every request throws NetworkOfflineError without sending anything while the offline switch is on,
// ResponseTooLargeError when the body goes past the request's limit, and TransportError when the exchange
// fails or is cancelled. Copies are independent; const member
// functions may run on many threads at once.
class HTTPSession {
public:
    struct DataResult {
        std::string body;
        HTTPResponse response;
    };
    struct DownloadResult {
        // A new file in the temporary folder, owner-only; the caller moves or deletes it.
        std::filesystem::path file;
        HTTPResponse response;
    };

    // The most an answer read into memory takes when its request names no limit.
    static constexpr std::int64_t defaultDataBodyLimit = 64 * 1024 * 1024;

    explicit HTTPSession(HTTPSessionConfiguration configuration = {});

    const HTTPSessionConfiguration& configuration() const { return configuration_; }

    // Streams the answer to `handler`: the head first, which it may refuse, then the body in chunks.
    HTTPResponse stream(const HTTPRequest& request, HTTPStreamHandler& handler,
                        std::stop_token stop = {}) const;
    // The whole body in memory, for small answers.
    DataResult data(const HTTPRequest& request, std::stop_token stop = {}) const;
    // The body in a temporary file; nothing is left behind when the request fails.
    DownloadResult download(const HTTPRequest& request, std::stop_token stop = {}) const;

private:
    HTTPResponse stream(const HTTPRequest& request, HTTPStreamHandler& handler,
                        std::optional<std::int64_t> bodyLimit, std::stop_token stop) const;

    HTTPSessionConfiguration configuration_;
};

} // namespace platform
