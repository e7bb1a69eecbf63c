#pragma once

#include <gtest/gtest.h>

#include <string>

// Starts one of the tests' servers or desktops into `target` as `Type::start(arguments..., whyNot,
// missingProgram)`, the form each of their start functions takes. Skips the test, saying why, where a
// program it needs is not installed; fails it on any other failure to start. In SetUp or a test body.
#define TAMSEL_START_OR_SKIP(target, Type, ...)                                                              \
    do {                                                                                                     \
        std::string whyNotStarted;                                                                           \
        bool startMissesProgram = false;                                                                     \
        target = Type::start(__VA_ARGS__ __VA_OPT__(, ) whyNotStarted, startMissesProgram);                  \
        if (!target && startMissesProgram) {                                                                 \
            GTEST_SKIP() << whyNotStarted;                                                                   \
        }                                                                                                    \
        ASSERT_TRUE(target) << whyNotStarted;                                                                \
    } while (false)
