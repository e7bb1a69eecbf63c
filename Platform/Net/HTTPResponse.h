#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Net/HTTPHeaders.h"
#include "Platform/Net/URL.h"

namespace platform {

// The head of an HTTP answer.
struct HTTPResponse {
    HTTPResponse(URL address, int status, HTTPHeaders fields, std::int64_t contentLength)
        : url(std::move(address)), statusCode(status), headers(std::move(fields)),
          expectedContentLength(contentLength) {}

    // The address that answered, after any redirects.
    URL url;
    int statusCode;
    HTTPHeaders headers;
    // From "Content-Length"; -1 when the length is not known in advance.
    std::int64_t expectedContentLength;

    std::optional<std::string> value(std::string_view field) const { return headers.value(field); }
    bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace platform
