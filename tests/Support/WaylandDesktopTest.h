#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/Support/WaylandDesktop.h"

namespace tamsel::testing {

// A test on each desktop it is instantiated with, standing that desktop up first; it skips, saying why,
// where one of the desktop's programs is not installed.
class WaylandDesktopTest : public ::testing::TestWithParam<WaylandDesktop::Compositor> {
public:
    // Names each instance after its desktop ("sway", "kwin", "mutter").
    static std::string desktopName(const ::testing::TestParamInfo<WaylandDesktop::Compositor>& parameter) {
        return std::string(WaylandDesktop::name(parameter.param));
    }

protected:
    void SetUp() override {
        std::string whyNot;
        bool missingProgram = false;
        desktop_ = WaylandDesktop::start(GetParam(), whyNot, missingProgram);
        if (!desktop_ && missingProgram) {
            GTEST_SKIP() << whyNot;
        }
        ASSERT_TRUE(desktop_) << whyNot;
    }

    std::unique_ptr<WaylandDesktop> desktop_;
};

} // namespace tamsel::testing
