#include "Platform/Desktop/Wayland/WaylandInputMethod.h"

#include <wayland-client.h>

#include "Platform/Desktop/Wayland/Protocols/input-method-unstable-v2-client-protocol.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"

namespace platform {
namespace {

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

const zwp_input_method_v2_listener inputMethodListener{
    .activate = [](void* data, zwp_input_method_v2*) { state(data).pendingActive = true; },
    .deactivate = [](void* data, zwp_input_method_v2*) { state(data).pendingActive = false; },
    .surrounding_text = [](void*, zwp_input_method_v2*, const char*, uint32_t, uint32_t) {},
    .text_change_cause = [](void*, zwp_input_method_v2*, uint32_t) {},
    .content_type = [](void*, zwp_input_method_v2*, uint32_t, uint32_t) {},
    .done =
        [](void* data, zwp_input_method_v2*) {
            state(data).active = state(data).pendingActive;
            ++state(data).serial;
        },
    .unavailable = [](void* data, zwp_input_method_v2*) { state(data).unavailable = true; },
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
    auto* manager =
        static_cast<zwp_input_method_manager_v2*>(wl_proxy_create_wrapper(connection_->inputMethodManager()));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(manager), queue);
    InputMethodState state;
    zwp_input_method_v2* inputMethod =
        zwp_input_method_manager_v2_get_input_method(manager, connection_->seat());
    zwp_input_method_v2_add_listener(inputMethod, &inputMethodListener, &state);
    // The compositor lets the focused window's text input know of the new input method, and that window
    // enables it if a field of its has the focus: one round through the window.
    const bool active = connection_->dispatchUntil(
                            queue, [&state] { return state.active || state.unavailable; }, deadline) &&
                        state.active;
    if (active) {
        zwp_input_method_v2_commit_string(inputMethod, text.c_str());
        zwp_input_method_v2_commit(inputMethod, state.serial);
    }
    zwp_input_method_v2_destroy(inputMethod);
    wl_proxy_wrapper_destroy(manager);
    wl_event_queue_destroy(queue);
    return active && connection_->sync();
}

} // namespace platform
