#include "Platform/Desktop/Wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Platform/Desktop/Wayland/Protocols/input-method-unstable-v2-client-protocol.h"
#include "Platform/Desktop/Wayland/Protocols/virtual-keyboard-unstable-v1-client-protocol.h"
#include "Platform/Desktop/Wayland/Protocols/wlr-data-control-unstable-v1-client-protocol.h"

namespace platform {
namespace {

// Versions the app speaks; a compositor's newer ones are bound at these.
constexpr std::uint32_t seatVersion = 1;
constexpr std::uint32_t virtualKeyboardVersion = 1;
constexpr std::uint32_t dataControlVersion = 1;
constexpr std::uint32_t inputMethodVersion = 1;
// A compositor that neither reads nor answers for this long has hung; the app does not wait on it.
constexpr int flushTimeoutMilliseconds = 2000;

// Binds the global `name` into `bound` when it offers `interface` and nothing is bound there yet.
template <class Proxy>
void bindOnce(Proxy*& bound, wl_registry* registry, std::uint32_t name, const char* offered,
              std::uint32_t offeredVersion, const wl_interface& interface, std::uint32_t wanted) {
    if (!bound && std::strcmp(offered, interface.name) == 0) {
        bound = static_cast<Proxy*>(
            wl_registry_bind(registry, name, &interface, std::min(offeredVersion, wanted)));
    }
}

void removeGlobal(void*, wl_registry*, std::uint32_t) {}

void syncDone(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener syncListener{.done = syncDone};

} // namespace

// The registry stays with the connection, whose thread dispatches its later announcements (a monitor
// plugged in, a seat added): they find the connection itself, and are let go, since other threads read
// the globals without a lock once the connection has opened.
void WaylandConnection::announceGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                       const char* interface, std::uint32_t version) {
    auto& connection = *static_cast<WaylandConnection*>(data);
    if (connection.opened_) {
        return;
    }
    bindOnce(connection.seat_, registry, name, interface, version, wl_seat_interface, seatVersion);
    bindOnce(connection.virtualKeyboardManager_, registry, name, interface, version,
             zwp_virtual_keyboard_manager_v1_interface, virtualKeyboardVersion);
    bindOnce(connection.dataControlManager_, registry, name, interface, version,
             zwlr_data_control_manager_v1_interface, dataControlVersion);
    bindOnce(connection.inputMethodManager_, registry, name, interface, version,
             zwp_input_method_manager_v2_interface, inputMethodVersion);
}

const wl_registry_listener WaylandConnection::registryListener{.global = WaylandConnection::announceGlobal,
                                                               .global_remove = removeGlobal};

std::shared_ptr<WaylandConnection> WaylandConnection::open() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return nullptr;
    }
    std::shared_ptr<WaylandConnection> connection(new WaylandConnection());
    connection->display_ = display;
    wl_registry* registry = wl_display_get_registry(display);
    connection->registry_ = reinterpret_cast<wl_proxy*>(registry);
    wl_registry_add_listener(registry, &registryListener, connection.get());
    if (wl_display_roundtrip(display) < 0) {
        return nullptr;
    }
    connection->opened_ = true;
    return connection;
}

WaylandConnection::~WaylandConnection() {
    if (thread_.joinable()) {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0) {
        ::close(wake_);
    }
    // The proxies are the client's own memory, which disconnecting leaves behind.
    for (void* proxy : {static_cast<void*>(seat_), static_cast<void*>(virtualKeyboardManager_),
                        static_cast<void*>(dataControlManager_), static_cast<void*>(inputMethodManager_),
                        static_cast<void*>(registry_)}) {
        if (proxy) {
            wl_proxy_destroy(static_cast<wl_proxy*>(proxy));
        }
    }
    // Disconnecting frees what the compositor holds for the app: its virtual keyboard and clipboard source.
    wl_display_disconnect(display_);
}

void WaylandConnection::startDispatching() {
    std::call_once(dispatching_, [this] {
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        thread_ = std::thread([this] { dispatch(); });
    });
}

void WaylandConnection::dispatch() {
    // Handlers write the clipboard to readers' pipes: one that goes away must fail the write, not end the
    // app.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (!stopping_) {
        while (wl_display_prepare_read(display_) != 0) {
            wl_display_dispatch_pending(display_);
        }
        wl_display_flush(display_);
        pollfd ready[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0 && errno != EINTR) {
            wl_display_cancel_read(display_);
            return;
        }
        if ((ready[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display_) < 0) {
                return;
            }
        } else {
            wl_display_cancel_read(display_);
        }
        if ((ready[0].revents & (POLLERR | POLLHUP)) != 0 || wl_display_dispatch_pending(display_) < 0) {
            return;
        }
    }
}

bool WaylandConnection::flush() {
    std::lock_guard lock(flushMutex_);
    while (wl_display_flush(display_) < 0) {
        if (errno != EAGAIN) {
            return false;
        }
        pollfd writable{wl_display_get_fd(display_), POLLOUT, 0};
        if (::poll(&writable, 1, flushTimeoutMilliseconds) <= 0) {
            return false;
        }
    }
    return true;
}

bool WaylandConnection::sync() {
    wl_event_queue* queue = wl_display_create_queue(display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    bool done = false;
    wl_callback* callback = wl_display_sync(wrapper);
    wl_callback_add_listener(callback, &syncListener, &done);
    dispatchUntil(
        queue, [&done] { return done; }, std::chrono::steady_clock::time_point::max());
    wl_callback_destroy(callback);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return done;
}

bool WaylandConnection::dispatchUntil(wl_event_queue* queue, const std::function<bool()>& done,
                                      std::chrono::steady_clock::time_point deadline) {
    if (!flush()) {
        return false;
    }
    while (true) {
        if (wl_display_dispatch_queue_pending(display_, queue) < 0) {
            return false;
        }
        if (done()) {
            return true;
        }
        // Reading alongside the connection's own thread: whichever reads, the events land on their queue.
        if (wl_display_prepare_read_queue(display_, queue) != 0) {
            continue;
        }
        // The handlers just run may have made requests (a seat's bind from its global), whose answers come
        // only once they are sent: the connection's own thread sends them only when it next wakes.
        if (!flush()) {
            wl_display_cancel_read(display_);
            return false;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            wl_display_cancel_read(display_);
            return false;
        }
        pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
        if (ready > 0 && (readable.revents & POLLIN) != 0) {
            if (wl_display_read_events(display_) < 0) {
                return false;
            }
        } else {
            wl_display_cancel_read(display_);
            if (ready < 0 && errno != EINTR) {
                return false;
            }
            if (ready > 0) {
                return false;
            }
        }
    }
}

} // namespace platform
