// When libcurl itself cannot start, requests still fail the way the session promises.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/TransportError.h"

namespace {

bool libraryStartFails = false;

} // namespace

// Stands in for libcurl's own start-up in this test program, so that a test can make it fail; every
// other call goes on to the library. The program exports it, so the transport module, which maps the
// library when it opens, calls this one.
extern "C" CURLcode curl_global_init(long flags) {
    if (libraryStartFails) {
        return CURLE_FAILED_INIT;
    }
    using Start = CURLcode (*)(long);
    static const auto start =
        reinterpret_cast<Start>(dlsym(dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD), "curl_global_init"));
    return start(flags);
}

namespace platform {
namespace {

// 0 when a request fails with the transport's error because the library cannot start, 1
// for another kind of it, 2 for any other error, 3 when the request gets through.
int requestWithoutTheLibrary() {
    libraryStartFails = true;
    try {
        HTTPSession().data(HTTPRequest(*URL::fromString("http://127.0.0.1:9/x")));
    } catch (const TransportError& error) {
        return error.kind() == TransportError::Kind::other ? 0 : 1;
    } catch (...) {
        return 2;
    }
    return 3;
}

TEST(CurlStartupTest, ALibraryThatCannotStartFailsRequestsWithATransportError) {
    // A fresh process, whose first request is the one that starts the library.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(requestWithoutTheLibrary()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace platform
