#pragma once

#include <chrono>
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
};

} // namespace platform
