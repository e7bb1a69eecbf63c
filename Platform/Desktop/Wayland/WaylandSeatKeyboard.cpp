/*
 * Learns whether the seat has a keyboard through a registry of its own on a private queue. The
 * first awaitKeyboard asks for that registry; its globals lead announceSeat to bind the first
 * seat, whose capabilities events then fill seat_. The handlers run while awaitKeyboard dispatches
 * the queue, and so under its lock.
 */
#include "Platform/Desktop/Wayland/WaylandSeatKeyboard.h"

#include <wayland-client.h>

#include <cstring>

#include "Platform/Desktop/Wayland/WaylandConnection.h"

namespace platform {
namespace {

constexpr std::uint32_t boundSeatVersion = 1;
// A compositor tells a seat's capabilities as it binds it, at once.
constexpr auto bindPatience = std::chrono::seconds(2);

using Seat = WaylandSeatKeyboard::Seat;

void seatCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    // Each event carries the full set, so it replaces the old one and a keyboard that went away
    // loses its bit.
    static_cast<Seat*>(data)->capabilities = capabilities;
    // Kept apart from the bits, since 0 is a valid answer too.
    static_cast<Seat*>(data)->announced = true;
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener seatListener{.capabilities = seatCapabilities, .name = seatName};

void announceSeat(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t) {
    auto& seat = *static_cast<Seat*>(data);
    if (seat.proxy == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        auto* bound =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, boundSeatVersion));
        wl_seat_add_listener(bound, &seatListener, data);
        seat.proxy = reinterpret_cast<wl_proxy*>(bound);
    }
}

void removeSeat(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener seatRegistryListener{.global = announceSeat, .global_remove = removeSeat};

} // namespace

WaylandSeatKeyboard::WaylandSeatKeyboard(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {}

WaylandSeatKeyboard::~WaylandSeatKeyboard() {
    // Proxies go before the queue they are attached to.
    if (seat_.proxy != nullptr) {
        wl_proxy_destroy(seat_.proxy);
    }
    if (registry_ != nullptr) {
        wl_proxy_destroy(registry_);
    }
    if (queue_ != nullptr) {
        wl_event_queue_destroy(queue_);
    }
}

bool WaylandSeatKeyboard::awaitKeyboard(std::chrono::milliseconds patience) {
    std::lock_guard lock(mutex_);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    if (queue_ == nullptr) {
        queue_ = wl_display_create_queue(connection_->display());
        // The wrapper puts the registry on the queue from birth, so the connection's thread cannot
        // take its events first; the seat inherits the queue from the registry.
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(connection_->display()));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
        registry_ = reinterpret_cast<wl_proxy*>(wl_display_get_registry(wrapper));
        wl_proxy_wrapper_destroy(wrapper);
        wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry_), &seatRegistryListener, &seat_);
    }
    // Until a seat has announced itself, this wait runs under bindPatience, not under the caller's
    // patience.
    if (!seat_.announced &&
        !connection_->dispatchUntil(
            queue_, [this] { return seat_.announced; }, std::chrono::steady_clock::now() + bindPatience)) {
        return false;
    }
    // The set is a bit mask: pointer (1) and keyboard (2) give 3, and 3 & 2 is not zero.
    const auto hasKeyboard = [this] { return (seat_.capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0; };
    connection_->dispatchUntil(queue_, hasKeyboard, deadline);
    return hasKeyboard();
}

} // namespace platform
