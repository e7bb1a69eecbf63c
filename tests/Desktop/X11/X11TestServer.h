#pragma once

#include <string>
#include <vector>

#include "tests/Support/StartOrSkip.h"
#include "tests/Support/XvfbServer.h"

// Starts a private X server for the test with Xvfb's extra arguments, or skips the test when Xvfb is not
// installed; any other failure to start fails it.
#define TAMSEL_START_XVFB(server, ...)                                                                       \
    TAMSEL_START_OR_SKIP(server, ::tamsel::testing::XvfbServer, std::vector<std::string>{__VA_ARGS__})
