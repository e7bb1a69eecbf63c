#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/Support/XvfbServer.h"

// Starts a private X server for the test, or skips the test when Xvfb is not installed; any other
// failure to start fails it. Use in SetUp or the test body, then return when it is null.
#define TAMSEL_START_XVFB(server, ...)                                                                       \
    do {                                                                                                     \
        std::string whyNotXvfb;                                                                              \
        bool missingXvfb = false;                                                                            \
        server = ::tamsel::testing::XvfbServer::start(std::vector<std::string>{__VA_ARGS__}, whyNotXvfb,     \
                                                      missingXvfb);                                          \
        if (!server && missingXvfb) {                                                                        \
            GTEST_SKIP() << whyNotXvfb;                                                                      \
        }                                                                                                    \
        ASSERT_NE(server, nullptr) << whyNotXvfb;                                                            \
    } while (false)
