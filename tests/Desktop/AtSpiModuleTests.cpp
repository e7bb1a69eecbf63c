// The accessibility trees over AT-SPI in a module opened on first use, and what they answer when the
// module cannot be opened.
#include "Platform/Desktop/AtSpiModule.h"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/ModuleAccessibility.h"
#include "Platform/Desktop/ModuleRunningApplications.h"
#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

// Both front ends share one module whose library does not exist, so each query falls back to its
// empty answer: null, nullopt, or true for terminated.
TEST(AtSpiModuleTests, TreesWhoseModuleCannotBeOpenedShowNoApplicationAndSayWhyOnce) {
    LogCapture log;
    AtSpiModule module("libtamsel_no_such_atspi_module.so");
    ModuleAccessibility accessibility(module);
    ModuleRunningApplications applications(module);

    accessibility.connectAhead();
    EXPECT_EQ(accessibility.applicationElement(1), nullptr);
    EXPECT_EQ(applications.frontmost(), std::nullopt);
    EXPECT_EQ(applications.application(1), std::nullopt);
    EXPECT_TRUE(applications.isTerminated(RunningApplication{}));
    applications.activate(RunningApplication{});
    const std::vector<LogEntry> entries = log.entries();
    // Six calls went through the shared module, yet one entry is expected: a failed opening is
    // reported once, not per call or per front end. The assertion stops the test here on an empty
    // log, because front() on an empty vector is undefined.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(entries.front().message.starts_with(
        "accessibility trees unavailable: libtamsel_no_such_atspi_module.so"))
        << entries.front().message;
}

TEST(AtSpiModuleTests, TheBuiltModuleOpensAndMakesItsBackEndWithoutConnecting) {
    LogCapture log;
    AtSpiModule module;

    EXPECT_NE(module.accessibility(), nullptr);
    EXPECT_NE(module.runningApplications(), nullptr);
    // This test starts no session or accessibility bus, so both back ends must be made without
    // logging anything.
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
} // namespace platform
