// The UPower lid reader where no system bus can be reached: the lid counts as open.
#include "Platform/Desktop/UPowerLidState.h"
#include "tests/Support/ScopedEnvironment.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UPowerLidStateTest, WithoutASystemBusTheLidIsOpenAndNotWatched) {
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::ScopedEnvironment environment;
    // Read once per process, when the system bus is first used.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (directory.path() / "no-bus").string());
    int argc = 0;
    QCoreApplication application(argc, nullptr);

    UPowerLidState lid;
    EXPECT_FALSE(lid.lidClosed());
    EXPECT_EQ(lid.watch([] {}), nullptr);
}

} // namespace
} // namespace platform
