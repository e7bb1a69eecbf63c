// The desktop's reduce-motion setting.

#include <gtest/gtest.h>

#include "Platform/Desktop/ReduceMotion.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel {
namespace {

TEST(ReduceMotionTest, WithoutTheDesktopsSchemaMotionIsNotReducedAndAnOverrideWins) {
    testing::TemporaryDirectory schemas;
    testing::ScopedEnvironment environment;
    // No compiled schemas there, and no desktop's: the interface schema is unknown.
    environment.set("GSETTINGS_SCHEMA_DIR", schemas.path().string());
    environment.set("XDG_DATA_DIRS", schemas.path().string());
    environment.set("GSETTINGS_BACKEND", "memory");
    platform::ReduceMotion::setOverride(std::nullopt);
    EXPECT_FALSE(platform::ReduceMotion::enabled());
    platform::ReduceMotion::setOverride(true);
    EXPECT_TRUE(platform::ReduceMotion::enabled());
    platform::ReduceMotion::setOverride(false);
    EXPECT_FALSE(platform::ReduceMotion::enabled());
    platform::ReduceMotion::setOverride(std::nullopt);
}

} // namespace
} // namespace tamsel
