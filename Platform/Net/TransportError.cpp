#include "Platform/Net/TransportError.h"

#include <string>

namespace platform {

TransportError::TransportError(Kind kind) : platform::Error(std::string(description(kind))), kind_(kind) {}

std::string_view TransportError::description(Kind kind) {
    switch (kind) {
    case Kind::cancelled:
        return "The request was cancelled.";
    case Kind::timedOut:
        return "The request timed out.";
    case Kind::cannotFindHost:
        return "A server with the specified hostname could not be found.";
    case Kind::cannotConnectToHost:
        return "Could not connect to the server.";
    case Kind::networkConnectionLost:
        return "The network connection was lost.";
    case Kind::dnsLookupFailed:
        return "The DNS lookup failed.";
    case Kind::resourceUnavailable:
        return "The requested resource is unavailable.";
    case Kind::notConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case Kind::secureConnectionFailed:
        return "A secure connection to the server could not be made.";
    case Kind::tooManyRedirects:
        return "The server redirected the request too many times.";
    case Kind::other:
        break;
    }
    return "The request failed.";
}

} // namespace platform
