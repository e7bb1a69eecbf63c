#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Net/HTTPHeaders.h"
#include "Platform/Net/URL.h"

namespace platform {

// One HTTP request: method, address, header fields and body.
struct HTTPRequest {
    explicit HTTPRequest(URL address) : url(std::move(address)) {}

    URL url;
    std::string method = "GET";
    HTTPHeaders headers;
    std::string body;
    // The longest wait for the next byte, connecting included, before the request fails as timed out.
    // It does not limit the whole exchange: a large body may take as long as it keeps flowing. Zero or
    // less waits without limit.
    std::chrono::duration<double> idleTimeout{60.0};
    // The longest the whole exchange may take, redirects and body included, before it fails as timed out.
    // Zero or less sets no such limit.
    std::chrono::milliseconds totalTimeout{0};
    // When false, a redirect is not followed: its 3xx answer is handed over like any other, and nothing
    // of the request goes to the address it names.
    bool followsRedirects = true;
    // The most bytes of answer body the request takes, told by "Content-Length" or counted as they
    // arrive; a longer body fails the request with ResponseTooLargeError. When absent, an answer read
    // into memory takes at most HTTPSession::defaultDataBodyLimit, a streamed or downloaded one any size.
    std::optional<std::int64_t> maximumBodyBytes;
};

} // namespace platform
