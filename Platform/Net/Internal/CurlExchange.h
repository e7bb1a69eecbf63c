#pragma once

#include <optional>
#include <stop_token>

#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Platform/Net/HTTPStreamHandler.h"

namespace platform::internal {

// One request and its answer over libcurl, run on the calling thread. Redirects are not followed
// here: a redirect the request would follow is not handed to the handler but returned with its target.
class CurlExchange {
public:
    struct Result {
        HTTPResponse response;
        // The absolute target when the answer is a redirect to follow.
        std::optional<URL> redirect;
    };

    // Throws TransportError (cancelled when `stop` is requested or the handler cancels).
    static Result perform(const HTTPSessionConfiguration& configuration, const HTTPRequest& request,
                          HTTPStreamHandler& handler, const std::stop_token& stop);
};

} // namespace platform::internal
