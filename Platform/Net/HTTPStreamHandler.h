#pragma once

#include <string_view>

#include "Platform/Net/HTTPResponse.h"

namespace platform {

// Receives one streamed answer on the thread that runs the request.
class HTTPStreamHandler {
public:
    enum class Disposition { allow, cancel };

    virtual ~HTTPStreamHandler() = default;

    // Once, before any body byte, with the final answer's head (the redirects it follows come first). Cancel
    // ends the request as cancelled without reading the body.
    virtual Disposition didReceiveResponse(const HTTPResponse& response) = 0;
    // Before each redirect that is followed, with the redirect's own head: a server may say there what the
    // final answer does not (the model hub announces a file's size and digest on its redirect).
    virtual void willFollowRedirect(const HTTPResponse& /*redirect*/) {}
    // The body in order, chunk by chunk; false ends the request as cancelled.
    virtual bool didReceiveData(std::string_view chunk) = 0;
};

} // namespace platform
