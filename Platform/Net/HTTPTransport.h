#pragma once

#include <optional>
#include <stop_token>

#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Platform/Net/HTTPStreamHandler.h"

namespace platform {

// What carries one request and its answer for HTTPSession: libcurl (Net/Curl/CurlExchange), in a module
// of its own opened on the first request, from any thread. libcurl brings about thirty shared libraries
// (TLS, Kerberos, LDAP, SSH and the rest) that a program would otherwise map and relocate at every
// start, whether it ever goes online or not.
struct HTTPTransport {
    struct Result {
        HTTPResponse response;
        // The absolute target when the answer is a redirect to follow.
        std::optional<URL> redirect;
    };

    // Runs on the calling thread. Redirects are not followed: a redirect the request would follow is
    // not handed to the handler but returned with its target. Throws TransportError (cancelled when
    // `stop` is requested or the handler cancels).
    Result (*perform)(const HTTPSessionConfiguration& configuration, const HTTPRequest& request,
                      HTTPStreamHandler& handler, const std::stop_token& stop);

    // The module's, opened on the first call and kept for the life of the process. Throws
    // TransportError (other) when it cannot be opened, which is logged once.
    static const HTTPTransport& shared();
};

// The module's file, found along the program's library path, and the C function it exports that
// returns its HTTPTransport.
inline constexpr const char* httpTransportModule = "libtamsel_http_transport.so";
inline constexpr const char* httpTransportEntryPoint = "tamsel_http_transport";

} // namespace platform
