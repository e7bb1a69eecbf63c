#pragma once

#include "Platform/Net/ProxySettings.h"

namespace platform {

// What every request of a session shares.
struct HTTPSessionConfiguration {
    // The proxy for http and for https requests; without one a request goes direct. The process
    // environment's proxy variables are never consulted here: whoever makes the session decides.
    ProxySettings proxies;

    friend bool operator==(const HTTPSessionConfiguration&, const HTTPSessionConfiguration&) = default;
};

} // namespace platform
