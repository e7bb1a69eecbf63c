#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/StartOrSkip.h"

namespace tamsel::testing {

// A test on each desktop it is instantiated with, standing that desktop up first, with its accessibility
// bus; it skips, saying why, where one of the desktop's programs is not installed.
class PrivateDesktopTest : public ::testing::TestWithParam<PrivateDesktop::Session> {
public:
    // Names each instance after its desktop ("x11", "sway", "kwin", "mutter").
    static std::string desktopName(const ::testing::TestParamInfo<PrivateDesktop::Session>& parameter) {
        return std::string(PrivateDesktop::name(parameter.param));
    }

protected:
    void SetUp() override { TAMSEL_START_OR_SKIP(desktop_, PrivateDesktop, {.session = GetParam()}); }

    std::unique_ptr<PrivateDesktop> desktop_;
};

} // namespace tamsel::testing
