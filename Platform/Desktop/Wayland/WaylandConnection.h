#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct wl_display;
struct wl_event_queue;
struct wl_proxy;
struct wl_registry;
struct wl_registry_listener;
struct wl_seat;
struct zwp_input_method_manager_v2;
struct zwp_virtual_keyboard_manager_v1;
struct zwlr_data_control_manager_v1;

namespace platform {

// The app's own connection to the Wayland compositor of the session (WAYLAND_DISPLAY), apart from the
// toolkit's, for the protocols the toolkit does not speak: the seat and the managers of the virtual
// keyboard and of data control, where the compositor offers them. Events are handled on a thread of its
// own once something asks for them; requests may be sent from any thread. Thread-safe.
class WaylandConnection {
public:
    // Connects and learns the compositor's globals; null where no compositor answers.
    static std::shared_ptr<WaylandConnection> open();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    // The first seat; null when the compositor offers none.
    wl_seat* seat() const { return seat_; }
    // Null where the compositor does not offer the protocol.
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager() const { return virtualKeyboardManager_; }
    zwlr_data_control_manager_v1* dataControlManager() const { return dataControlManager_; }
    zwp_input_method_manager_v2* inputMethodManager() const { return inputMethodManager_; }

    // Starts handling events, once; handlers then run on the connection's thread.
    void startDispatching();
    // Sends every request made so far, waiting while the socket is full; false once the connection broke.
    bool flush();
    // Waits until the compositor has handled every request made so far; false once the connection broke.
    bool sync();
    // Sends every request made so far, then handles the events of `queue` until `done` says so; false
    // when `deadline` passed first or the connection broke.
    bool dispatchUntil(wl_event_queue* queue, const std::function<bool()>& done,
                       std::chrono::steady_clock::time_point deadline);

private:
    WaylandConnection() = default;
    void dispatch();
    static void announceGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                               std::uint32_t version);
    static const wl_registry_listener registryListener;

    wl_display* display_ = nullptr;
    wl_proxy* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* virtualKeyboardManager_ = nullptr;
    zwlr_data_control_manager_v1* dataControlManager_ = nullptr;
    zwp_input_method_manager_v2* inputMethodManager_ = nullptr;
    // Set once the first answer has brought the globals; they stay as bound then.
    bool opened_ = false;

    std::mutex flushMutex_;
    std::once_flag dispatching_;
    std::thread thread_;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
};

} // namespace platform
