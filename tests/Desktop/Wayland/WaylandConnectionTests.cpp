#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Desktop/Wayland/DataControlPasteboard.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;
using WaylandConnectionTests = PrivateDesktopTest;

// How many outputs and seats a plain client of the compositor has been told of.
struct Announced {
    int outputs = 0;
    int seats = 0;
};

void countGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto& announced = *static_cast<Announced*>(data);
    announced.outputs += std::strcmp(interface, wl_output_interface.name) == 0 ? 1 : 0;
    announced.seats += std::strcmp(interface, wl_seat_interface.name) == 0 ? 1 : 0;
}
void forgetGlobal(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener countingListener{.global = countGlobal, .global_remove = forgetGlobal};

// A monitor plugged in and a seat added after the app's connection opened are announced to it on its own
// thread, long after the open returned: the connection stays as it was, and goes on working.
TEST_P(WaylandConnectionTests, GlobalsAnnouncedLaterLeaveTheConnectionWorking) {
    ScopedEnvironment environment;
    environment.set("WAYLAND_DISPLAY", (desktop_->runtime() / desktop_->waylandDisplay()).string());
    const std::shared_ptr<platform::WaylandConnection> connection = platform::WaylandConnection::open();
    ASSERT_NE(connection, nullptr);
    platform::DataControlPasteboard clipboard(connection);
    ASSERT_TRUE(clipboard.isAvailable());
    wl_seat* const seat = connection->seat();

    wl_display* watcher = wl_display_connect(nullptr);
    ASSERT_NE(watcher, nullptr);
    Announced announced;
    wl_registry* registry = wl_display_get_registry(watcher);
    wl_registry_add_listener(registry, &countingListener, &announced);
    ASSERT_GE(wl_display_roundtrip(watcher), 0);
    const Announced before = announced;

    std::filesystem::path socket;
    for (const auto& entry : std::filesystem::directory_iterator(desktop_->runtime())) {
        if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0) {
            socket = entry.path();
        }
    }
    for (const char* command : {"create_output", "seat added-later fallback false"}) {
        EXPECT_EQ(runProcess("/usr/bin/swaymsg", {"-s", socket.string(), command}, {}).status, 0) << command;
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return wl_display_roundtrip(watcher) >= 0 && announced.outputs > before.outputs &&
                   announced.seats > before.seats;
        },
        30s, 100ms))
        << announced.outputs << " outputs, " << announced.seats << " seats";
    wl_registry_destroy(registry);
    wl_display_disconnect(watcher);

    // The selection event that ends the write is handled after the announcements, on the same thread.
    ASSERT_TRUE(connection->sync());
    platform::PasteboardItem item;
    item.types.emplace_back(platform::Pasteboard::plainTextType, "after the new monitor");
    clipboard.write({item});
    EXPECT_EQ(clipboard.readsBack("after the new monitor"), true) << desktop_->logs();
    EXPECT_EQ(connection->seat(), seat);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandConnectionTests, ::testing::Values(Compositor::sway),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
