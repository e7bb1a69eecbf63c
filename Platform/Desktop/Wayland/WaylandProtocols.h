#pragma once

#include <wayland-client-core.h>

// The wlroots protocols the app speaks, virtual-keyboard-unstable-v1, input-method-unstable-v2 and
// wlr-data-control-unstable-v1, described for libwayland-client: a table of requests and events per
// interface, with the requests' numbers. Only what the app sends and handles is named; the wire format is the
// protocols' own.
namespace platform::WaylandProtocols {

extern const wl_interface virtualKeyboardManager;
extern const wl_interface virtualKeyboard;
extern const wl_interface inputMethodManager;
extern const wl_interface inputMethod;
extern const wl_interface dataControlManager;
extern const wl_interface dataControlDevice;
extern const wl_interface dataControlSource;
extern const wl_interface dataControlOffer;

// The protocols' names in the registry.
inline constexpr const char* virtualKeyboardManagerName = "zwp_virtual_keyboard_manager_v1";
inline constexpr const char* inputMethodManagerName = "zwp_input_method_manager_v2";
inline constexpr const char* dataControlManagerName = "zwlr_data_control_manager_v1";

// Request numbers, in the protocols' order.
namespace VirtualKeyboardManager {
inline constexpr uint32_t createVirtualKeyboard = 0;
}
namespace VirtualKeyboard {
inline constexpr uint32_t keymap = 0;
inline constexpr uint32_t key = 1;
inline constexpr uint32_t modifiers = 2;
inline constexpr uint32_t destroy = 3;
// wl_keyboard's keymap format and key states, which the virtual keyboard takes.
inline constexpr uint32_t xkbV1Format = 1;
inline constexpr uint32_t released = 0;
inline constexpr uint32_t pressed = 1;
} // namespace VirtualKeyboard
namespace InputMethodManager {
inline constexpr uint32_t getInputMethod = 0;
}
namespace InputMethod {
inline constexpr uint32_t commitString = 0;
inline constexpr uint32_t commit = 3;
inline constexpr uint32_t destroy = 6;
} // namespace InputMethod
namespace DataControlManager {
inline constexpr uint32_t createDataSource = 0;
inline constexpr uint32_t getDataDevice = 1;
inline constexpr uint32_t destroy = 2;
} // namespace DataControlManager
namespace DataControlDevice {
inline constexpr uint32_t setSelection = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlDevice
namespace DataControlSource {
inline constexpr uint32_t offer = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlSource
namespace DataControlOffer {
inline constexpr uint32_t receive = 0;
inline constexpr uint32_t destroy = 1;
} // namespace DataControlOffer

// The events' handlers, in the protocols' order, as wl_proxy_add_listener takes them.
struct InputMethodListener {
    void (*activate)(void* data, wl_proxy* inputMethod);
    void (*deactivate)(void* data, wl_proxy* inputMethod);
    void (*surroundingText)(void* data, wl_proxy* inputMethod, const char* text, uint32_t cursor,
                            uint32_t anchor);
    void (*textChangeCause)(void* data, wl_proxy* inputMethod, uint32_t cause);
    void (*contentType)(void* data, wl_proxy* inputMethod, uint32_t hint, uint32_t purpose);
    void (*done)(void* data, wl_proxy* inputMethod);
    void (*unavailable)(void* data, wl_proxy* inputMethod);
};
struct DataControlDeviceListener {
    void (*dataOffer)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*selection)(void* data, wl_proxy* device, wl_proxy* offer);
    void (*finished)(void* data, wl_proxy* device);
    void (*primarySelection)(void* data, wl_proxy* device, wl_proxy* offer);
};
struct DataControlSourceListener {
    void (*send)(void* data, wl_proxy* source, const char* mimeType, int32_t descriptor);
    void (*cancelled)(void* data, wl_proxy* source);
};
struct DataControlOfferListener {
    void (*offer)(void* data, wl_proxy* offer, const char* mimeType);
};

// Has `listener`, one of the structs above, handle `proxy`'s events: libwayland takes a listener as a table
// of function pointers, which those structs are.
template <class Listener> void listen(wl_proxy* proxy, const Listener& listener, void* data) {
    wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), data);
}

// Sends `proxy`'s destructor request, `opcode`, and frees the proxy.
inline void destroy(wl_proxy* proxy, uint32_t opcode) {
    wl_proxy_marshal_flags(proxy, opcode, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
}

} // namespace platform::WaylandProtocols
