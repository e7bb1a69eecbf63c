#pragma once

#include <stop_token>

#include "Platform/Net/HTTPTransport.h"

namespace platform::curl {

// One request and its answer over libcurl, as HTTPTransport::perform describes.
class CurlExchange {
public:
    using Result = HTTPTransport::Result;

    static Result perform(const HTTPSessionConfiguration& configuration, const HTTPRequest& request,
                          HTTPStreamHandler& handler, const std::stop_token& stop);
};

} // namespace platform::curl
