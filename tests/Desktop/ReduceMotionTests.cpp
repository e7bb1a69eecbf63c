// The desktop's reduce-motion setting.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Desktop/ReduceMotion.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

// 0 when, with no schemas at all, motion is not reduced and each override wins; else the step that
// failed (1: the desktop's answer, 2: the override on, 3: the override off).
int reduceMotionWithoutTheDesktopsSchema() {
    testing::TemporaryDirectory schemas;
    testing::ScopedEnvironment environment;
    // No compiled schemas there, and no desktop's: the interface schema is unknown.
    environment.set("GSETTINGS_SCHEMA_DIR", schemas.path().string());
    environment.set("XDG_DATA_DIRS", schemas.path().string());
    environment.set("GSETTINGS_BACKEND", "memory");
    int failedStep = 0;
    platform::ReduceMotion::setOverride(std::nullopt);
    if (platform::ReduceMotion::enabled()) {
        failedStep = 1;
    }
    platform::ReduceMotion::setOverride(true);
    if (failedStep == 0 && !platform::ReduceMotion::enabled()) {
        failedStep = 2;
    }
    platform::ReduceMotion::setOverride(false);
    if (failedStep == 0 && platform::ReduceMotion::enabled()) {
        failedStep = 3;
    }
    platform::ReduceMotion::setOverride(std::nullopt);
    return failedStep;
}

TEST(ReduceMotionTest, WithoutTheDesktopsSchemaMotionIsNotReducedAndAnOverrideWins) {
    // GLib reads the schema folders once for the process and keeps them: in a fresh process, so that the
    // empty ones given here neither meet schemas read before nor hide the installed ones from later tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(reduceMotionWithoutTheDesktopsSchema()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace tamsel
