// The HTTP transport module's entry point: HTTPTransport over libcurl.
#include "Platform/Net/Curl/CurlExchange.h"
#include "Platform/Net/HTTPTransport.h"

extern "C" __attribute__((visibility("default"))) const platform::HTTPTransport* tamsel_http_transport() {
    static const platform::HTTPTransport transport{&platform::curl::CurlExchange::perform};
    return &transport;
}
