#include "Platform/Desktop/Wayland/WaylandInputMethod.h"

#include <wayland-client.h>

#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "Platform/Desktop/Wayland/WaylandProtocols.h"

namespace platform {
namespace {

namespace Protocols = WaylandProtocols;

// What the compositor told the input method, as applied by its last "done".
struct InputMethodState {
    bool pendingActive = false;
    bool active = false;
    bool unavailable = false;
    // The number of "done" events so far, which a commit names as its serial.
    std::uint32_t serial = 0;
};

InputMethodState& state(void* data) {
    return *static_cast<InputMethodState*>(data);
}

const Protocols::InputMethodListener inputMethodListener{
    [](void* data, wl_proxy*) { state(data).pendingActive = true; },
    [](void* data, wl_proxy*) { state(data).pendingActive = false; },
    [](void*, wl_proxy*, const char*, uint32_t, uint32_t) {},
    [](void*, wl_proxy*, uint32_t) {},
    [](void*, wl_proxy*, uint32_t, uint32_t) {},
    [](void* data, wl_proxy*) {
        state(data).active = state(data).pendingActive;
        ++state(data).serial;
    },
    [](void* data, wl_proxy*) { state(data).unavailable = true; },
};

} // namespace

WaylandInputMethod::WaylandInputMethod(std::shared_ptr<WaylandConnection> connection)
    : connection_(std::move(connection)) {}

bool WaylandInputMethod::isAvailable() const {
    return connection_->inputMethodManager() && connection_->seat();
}

bool WaylandInputMethod::commit(const std::string& text, std::chrono::milliseconds patience) {
    if (!isAvailable()) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // The input method's events come on a queue of this call's own, apart from the connection's thread.
    wl_event_queue* queue = wl_display_create_queue(connection_->display());
    auto* manager = static_cast<wl_proxy*>(wl_proxy_create_wrapper(connection_->inputMethodManager()));
    wl_proxy_set_queue(manager, queue);
    InputMethodState state;
    wl_proxy* inputMethod =
        wl_proxy_marshal_flags(manager, Protocols::InputMethodManager::getInputMethod,
                               &Protocols::inputMethod, 1, 0, connection_->seat(), nullptr);
    Protocols::listen(inputMethod, inputMethodListener, &state);
    // The compositor lets the focused window's text input know of the new input method, and that window
    // enables it if a field of its has the focus: one round through the window.
    const bool active = connection_->dispatchUntil(
                            queue, [&state] { return state.active || state.unavailable; }, deadline) &&
                        state.active;
    if (active) {
        wl_proxy_marshal_flags(inputMethod, Protocols::InputMethod::commitString, nullptr, 1, 0,
                               text.c_str());
        wl_proxy_marshal_flags(inputMethod, Protocols::InputMethod::commit, nullptr, 1, 0, state.serial);
    }
    Protocols::destroy(inputMethod, Protocols::InputMethod::destroy);
    wl_proxy_wrapper_destroy(manager);
    wl_event_queue_destroy(queue);
    return active && connection_->sync();
}

} // namespace platform
