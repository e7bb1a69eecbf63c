#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

struct wl_event_queue;
struct wl_proxy;

namespace platform {

class WaylandConnection;

// Whether the compositor's seat has a keyboard, as it tells its clients: a window binds its keyboard
// when the seat announces one, and keys sent before that are lost to it. The seat is bound on a queue of
// its own, read only while asked. Thread-safe.
class WaylandSeatKeyboard {
public:
    explicit WaylandSeatKeyboard(std::shared_ptr<WaylandConnection> connection);
    ~WaylandSeatKeyboard();
    WaylandSeatKeyboard(const WaylandSeatKeyboard&) = delete;
    WaylandSeatKeyboard& operator=(const WaylandSeatKeyboard&) = delete;

    // Whether the seat has a keyboard, waiting up to `patience` for one; false when the connection broke
    // or the compositor offers no seat.
    bool awaitKeyboard(std::chrono::milliseconds patience);

    // What the seat's listeners write, on the thread that reads its queue.
    struct Seat {
        wl_proxy* proxy = nullptr;
        std::uint32_t capabilities = 0;
        // The seat told its capabilities once, as it does when bound.
        bool announced = false;
    };

private:
    const std::shared_ptr<WaylandConnection> connection_;
    std::mutex mutex_;
    wl_event_queue* queue_ = nullptr;
    wl_proxy* registry_ = nullptr;
    Seat seat_;
};

} // namespace platform
