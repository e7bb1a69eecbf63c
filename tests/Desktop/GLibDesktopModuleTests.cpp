// The desktop back ends on GIO in a module opened on first use, and what they answer when the module
// cannot be opened.
#include "Platform/Desktop/GLibDesktopModule.h"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

TEST(GLibDesktopModuleTests, BackEndsWhoseModuleCannotBeOpenedAnswerAsAMissingServiceAndSayWhyOnce) {
    LogCapture log;
    GLibDesktopModule module("libtamsel_no_such_glib_module.so");

    EXPECT_EQ(module.pathMonitor(nullptr), nullptr);
    EXPECT_FALSE(module.animationsDisabled());
    EXPECT_FALSE(module.switchOnAccessibility());
    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(
        entries.front().message.starts_with("desktop services unavailable: libtamsel_no_such_glib_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace platform
