#pragma once

#include <optional>
#include <string>

namespace platform {

// One proxy server: host and port, nothing else of its URL.
struct ProxyServer {
    std::string host;
    int port = 0;

    friend bool operator==(const ProxyServer&, const ProxyServer&) = default;
};

// The proxies of the hub's HTTP session, per scheme of the requests they carry. A present entry is
// an enabled proxy.
struct ProxySettings {
    std::optional<ProxyServer> https;
    std::optional<ProxyServer> http;

    friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

} // namespace platform
