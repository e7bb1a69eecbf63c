#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandSeatKeyboard.h"
#include "tests/Support/PrivateDesktopTest.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Compositor = PrivateDesktop::Session;
using WaylandSeatKeyboardTests = PrivateDesktopTest;

// The seat's capabilities as a plain client of its own learns them, the answer to compare with.
struct SeatCapabilities {
    wl_seat* seat = nullptr;
    std::uint32_t capabilities = 0;
};

void noteCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    static_cast<SeatCapabilities*>(data)->capabilities = capabilities;
}
void noteSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener plainSeatListener{noteCapabilities, noteSeatName};

void announceSeat(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t) {
    auto& seat = *static_cast<SeatCapabilities*>(data);
    if (seat.seat == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        seat.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(seat.seat, &plainSeatListener, data);
    }
}
void withdrawSeat(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener seatRegistryListener{announceSeat, withdrawSeat};

bool seatHasKeyboard(wl_display* display) {
    SeatCapabilities seat;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &seatRegistryListener, &seat);
    // The globals, the seat bound among them; then the capabilities it tells as it is bound.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (seat.seat != nullptr) {
        wl_seat_destroy(seat.seat);
    }
    wl_registry_destroy(registry);
    return (seat.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
}

// Asked at once, with the connection's own thread reading beside it as the clipboard has it, the seat
// says what the compositor says: the seat bound from the registry's answer is sent at once, not left
// unsent until some other event wakes that thread, while the question runs out of patience.
TEST_P(WaylandSeatKeyboardTests, TellsAtOnceWhetherTheSeatHasAKeyboard) {
    const std::string socket = (desktop_->runtime() / desktop_->waylandDisplay()).string();
    wl_display* plain = wl_display_connect(socket.c_str());
    ASSERT_NE(plain, nullptr);
    const bool expected = seatHasKeyboard(plain);
    wl_display_disconnect(plain);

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
