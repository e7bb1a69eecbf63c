#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandSeatKeyboard.h"
#include "tests/Support/PlainWaylandClient.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;
using WaylandSeatKeyboardTests = PrivateDesktopTest;

void noteCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    *static_cast<std::uint32_t*>(data) = capabilities;
}
void noteSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener{.capabilities = noteCapabilities, .name = noteSeatName};

// Whether the seat has a keyboard as a plain client of the compositor learns it, the answer to compare
// with: the seat tells its capabilities as it is bound.
bool seatHasKeyboard(const PrivateDesktop& desktop) {
    PlainWaylandClient client(desktop);
    std::uint32_t capabilities = 0;
    if (client.display() == nullptr || !client.versions().contains(wl_seat_interface.name)) {
        return false;
    }
    auto* seat = client.bind<wl_seat>(wl_seat_interface);
    wl_seat_add_listener(seat, &seatListener, &capabilities);
    wl_display_roundtrip(client.display());
    wl_seat_destroy(seat);
    return (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

// Asked at once, with the connection's own thread reading beside it as the clipboard has it, the seat
// says what the compositor says: the seat bound from the registry's answer is sent at once, not left
// unsent until some other event wakes that thread, while the question runs out of patience.
TEST_P(WaylandSeatKeyboardTests, TellsAtOnceWhetherTheSeatHasAKeyboard) {
    const bool expected = seatHasKeyboard(*desktop_);
    const std::string socket = (desktop_->runtime() / desktop_->waylandDisplay()).string();

    ScopedEnvironment environment;
    environment.set("WAYLAND_DISPLAY", socket);
    const std::shared_ptr<platform::WaylandConnection> connection = platform::WaylandConnection::open();
    ASSERT_NE(connection, nullptr);
    connection->startDispatching();
    platform::WaylandSeatKeyboard seat(connection);
    EXPECT_EQ(seat.awaitKeyboard(0ms), expected) << desktop_->logs();
    // Asked again, it answers from what it was told.
    EXPECT_EQ(seat.awaitKeyboard(0ms), expected);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandSeatKeyboardTests,
                         ::testing::Values(Compositor::sway, Compositor::kwin, Compositor::mutter),
                         PrivateDesktopTest::desktopName);

} // namespace
} // namespace tamsel::testing
