// The Secret Service lookup in a module opened on the first lookup, and what a lookup reads as when the
// module cannot be opened.
#include "Platform/Desktop/SecretStoreModule.h"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

TEST(SecretStoreModuleTests, AStoreWhoseModuleCannotBeOpenedHoldsNoCredentialAndSaysWhyOnce) {
    LogCapture log;
    SecretStoreModule module("libtamsel_no_such_secret_module.so");

    EXPECT_EQ(module.lookup("com.tamselvoice.app.test", "api"), std::nullopt);
    EXPECT_EQ(module.lookup("com.tamselvoice.app.test", "api"), std::nullopt);
    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(
        entries.front().message.starts_with("secret store unavailable: libtamsel_no_such_secret_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace platform
