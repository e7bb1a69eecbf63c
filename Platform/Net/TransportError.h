#pragma once

#include <string_view>

#include "Platform/Foundation/Error.h"

namespace platform {

// A request that failed without an HTTP answer. The HTTP layer's failures are mapped to these kinds,
// and retrying is decided by the kind alone.
class TransportError : public platform::Error {
public:
    enum class Kind {
        cancelled,
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        dnsLookupFailed,
        resourceUnavailable,
        notConnectedToInternet,
        secureConnectionFailed,
        // The server sent the request on through more redirects than a client follows: a loop, as a rule.
        tooManyRedirects,
        // Anything else the transport reports (a refused certificate, a malformed answer, ...).
        other,
    };

    explicit TransportError(Kind kind);

    Kind kind() const { return kind_; }

private:
    static std::string_view description(Kind kind);

    Kind kind_;
};

} // namespace platform
