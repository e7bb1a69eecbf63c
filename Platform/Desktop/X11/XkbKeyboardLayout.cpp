#include "Platform/Desktop/X11/XkbKeyboardLayout.h"

#include <xcb/xcb.h>
// The XKB protocol header names a field "explicit", which C++ reserves.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "Platform/Input/VirtualKeyCodes.h"

namespace platform {
namespace {

constexpr int xkbKeycodeOffset = 8;

constexpr std::uint16_t watchedXkbEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY | XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
constexpr std::uint16_t watchedMapParts =
    XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP |
    XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
    XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
constexpr std::uint16_t watchedStateParts =
    XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK |
    XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;

// The head every XKB event shares.
struct XkbEventHead {
    std::uint8_t responseType;
    std::uint8_t xkbType;
};

bool isControlText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

} // namespace

struct XkbKeyboardLayout::Connection {
    xcb_connection_t* xcb = nullptr;
    xkb_context* context = nullptr;
    std::int32_t device = -1;
    std::uint8_t firstXkbEvent = 0;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;

    ~Connection() {
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }

    bool loadKeymap() {
        xkb_keymap* newKeymap =
            xkb_x11_keymap_new_from_device(context, xcb, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_state* newState = newKeymap ? xkb_x11_state_new_from_device(newKeymap, xcb, device) : nullptr;
        if (!newState) {
            xkb_keymap_unref(newKeymap);
            return false;
        }
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        keymap = newKeymap;
        state = newState;
        return true;
    }

    bool open() {
        xcb = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(xcb)) {
            return false;
        }
        if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                         &firstXkbEvent, nullptr)) {
            return false;
        }
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        device = xkb_x11_get_core_keyboard_device_id(xcb);
        if (!context || device < 0) {
            return false;
        }
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = watchedStateParts;
        details.stateDetails = watchedStateParts;
        xcb_generic_error_t* error =
            xcb_request_check(xcb, xcb_xkb_select_events_aux_checked(
                                       xcb, static_cast<xcb_xkb_device_spec_t>(device), watchedXkbEvents, 0,
                                       0, watchedMapParts, watchedMapParts, &details));
        if (error) {
            std::free(error);
            return false;
        }
        return loadKeymap();
    }

    // Takes the server's reports of a new keymap or group; false when the keymap cannot be read again.
    bool follow() {
        bool reload = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(xcb)) {
            const auto* head = reinterpret_cast<const XkbEventHead*>(event);
            if ((head->responseType & 0x7f) == firstXkbEvent) {
                if (head->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || head->xkbType == XCB_XKB_MAP_NOTIFY) {
                    reload = true;
                } else if (head->xkbType == XCB_XKB_STATE_NOTIFY) {
                    const auto* changed = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
                    xkb_state_update_mask(state, changed->baseMods, changed->latchedMods, changed->lockedMods,
                                          static_cast<xkb_layout_index_t>(changed->baseGroup),
                                          static_cast<xkb_layout_index_t>(changed->latchedGroup),
                                          static_cast<xkb_layout_index_t>(changed->lockedGroup));
                }
            }
            std::free(event);
        }
        return !reload || loadKeymap();
    }
};

XkbKeyboardLayout::XkbKeyboardLayout() = default;

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

bool XkbKeyboardLayout::refresh() {
    if (connection_ && (xcb_connection_has_error(connection_->xcb) || !connection_->follow())) {
        connection_.reset();
    }
    if (!connection_) {
        auto connection = std::make_unique<Connection>();
        if (!connection->open()) {
            return false;
        }
        connection_ = std::move(connection);
    }
    return true;
}

std::optional<std::string> XkbKeyboardLayout::character(std::int64_t keyCode) {
    const std::optional<int> evdev = VirtualKeyCodes::toEvdev(keyCode);
    if (!evdev) {
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (!refresh()) {
        return std::nullopt;
    }
    const auto keycode = static_cast<xkb_keycode_t>(*evdev + xkbKeycodeOffset);
    const xkb_layout_index_t layout = xkb_state_key_get_layout(connection_->state, keycode);
    if (layout == XKB_LAYOUT_INVALID) {
        return std::nullopt;
    }
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(connection_->keymap, keycode, layout, 0, &symbols) < 1) {
        return std::nullopt;
    }
    std::array<char, 16> text{};
    const int written = xkb_keysym_to_utf8(symbols[0], text.data(), text.size());
    if (written <= 1) {
        return std::nullopt;
    }
    std::string typed(text.data(), static_cast<std::size_t>(written - 1));
    // Return, Tab and the like type control characters, which are no label.
    if (isControlText(typed)) {
        return std::nullopt;
    }
    return typed;
}

} // namespace platform

namespace platform {
namespace {

// The first key of the keymap whose first level in `layout` types the keysym.
std::optional<xkb_keycode_t> keyInLayout(xkb_keymap* keymap, xkb_layout_index_t layout, xkb_keysym_t keysym) {
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
         ++keycode) {
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, keycode)) {
            continue;
        }
        const xkb_keysym_t* symbols = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &symbols) == 1 &&
            symbols[0] == keysym) {
            return keycode;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> XkbKeyboardLayout::keyTyping(std::uint32_t keysym) {
    std::lock_guard lock(mutex_);
    if (!refresh()) {
        return std::nullopt;
    }
    xkb_keymap* keymap = connection_->keymap;
    const xkb_layout_index_t current =
        xkb_state_serialize_layout(connection_->state, XKB_STATE_LAYOUT_EFFECTIVE);
    std::optional<xkb_keycode_t> keycode = keyInLayout(keymap, current, keysym);
    for (xkb_layout_index_t layout = 0; !keycode && layout < xkb_keymap_num_layouts(keymap); ++layout) {
        keycode = keyInLayout(keymap, layout, keysym);
    }
    if (!keycode || *keycode < xkbKeycodeOffset) {
        return std::nullopt;
    }
    return VirtualKeyCodes::fromEvdev(static_cast<int>(*keycode) - xkbKeycodeOffset);
}

bool XkbKeyboardLayout::typesKeysym(std::uint32_t keysym) {
    std::lock_guard lock(mutex_);
    if (!refresh()) {
        return false;
    }
    xkb_keymap* keymap = connection_->keymap;
    const xkb_layout_index_t layout =
        xkb_state_serialize_layout(connection_->state, XKB_STATE_LAYOUT_EFFECTIVE);
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(keymap); keycode <= xkb_keymap_max_keycode(keymap);
         ++keycode) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, keycode, layout);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &symbols);
            if (std::count(symbols, symbols + std::max(count, 0), keysym) > 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace platform
