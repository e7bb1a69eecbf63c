/*
 * Opens a Wayland client connection to a private desktop's compositor and sends it key events
 * through KDE's fake-input global. Connecting goes in fixed steps: find the global in the
 * registry, bind it, authenticate, and only then hand out the object. Requests are merely queued
 * by the client library, so each stage ends in a roundtrip, which both delivers them and shows
 * whether the connection still stands.
 */
#include "tests/Support/KwinFakeInput.h"

#include <wayland-client.h>

#include <cstring>
#include <ranges>

#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/Protocols/kwin-fake-input-client-protocol.h"

namespace tamsel::testing {
namespace {

const char* const fakeInputName = org_kde_kwin_fake_input_interface.name;
// keyboard_key came with version 4, the one KWin 5.27 offers.
constexpr std::uint32_t keyboardVersion = ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION;

// What the registry listener noted; the name stays 0 until the fake-input global is announced.
struct Announced {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
};

void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, fakeInputName) == 0) {
        *static_cast<Announced*>(data) = {name, version};
    }
}
void globalRemoved(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{.global = global, .global_remove = globalRemoved};

} // namespace

std::unique_ptr<KwinFakeInput> KwinFakeInput::connect(const PrivateDesktop& desktop, std::string& whyNot) {
    // Owned from the start, so each early return below runs the destructor, which copes with
    // members that are still null.
    std::unique_ptr<KwinFakeInput> input(new KwinFakeInput());
    const std::string socket = (desktop.runtime() / desktop.waylandDisplay()).string();
    input->display_ = wl_display_connect(socket.c_str());
    if (input->display_ == nullptr) {
        whyNot = "no connection to " + socket;
        return nullptr;
    }
    Announced announced;
    wl_registry* registry = wl_display_get_registry(input->display_);
    input->registry_ = registry;
    wl_registry_add_listener(registry, &registryListener, &announced);
    // The globals arrive as events, and this roundtrip is what dispatches them to the listener.
    if (wl_display_roundtrip(input->display_) < 0) {
        whyNot = "the compositor closed the connection";
        return nullptr;
    }
    if (announced.name == 0) {
        // KWin hides the global from programs no desktop entry grants it to.
        whyNot = std::string("the compositor offers no ") + fakeInputName + " to this program";
        return nullptr;
    }
    if (announced.version < keyboardVersion) {
        whyNot = std::string(fakeInputName) + " version " + std::to_string(announced.version) +
                 " has no keyboard keys";
        return nullptr;
    }
    // Binds at the version the keys need even when more is offered: an announced 5 is still bound
    // as 4.
    input->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, announced.name, &org_kde_kwin_fake_input_interface, keyboardVersion));
    org_kde_kwin_fake_input_authenticate(input->fakeInput_, "Tamsel Voice tests",
                                         "presses the keys a user would");
    if (wl_display_roundtrip(input->display_) < 0) {
        whyNot = std::string("the compositor refused ") + fakeInputName;
        return nullptr;
    }
    return input;
}

// The proxies belong to the display's connection, so they are destroyed before it is closed.
KwinFakeInput::~KwinFakeInput() {
    if (fakeInput_ != nullptr) {
        // Version 4 has no destructor request: the proxy goes, the compositor's object with the connection.
        org_kde_kwin_fake_input_destroy(fakeInput_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

bool KwinFakeInput::key(std::uint32_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(
        fakeInput_, code, down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    return wl_display_roundtrip(display_) >= 0;
}

// Stops at the first failure without releasing the keys already pressed.
bool KwinFakeInput::press(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t code : keys) {
        if (!key(code, true)) {
            return false;
        }
    }
    return true;
}

bool KwinFakeInput::release(const std::vector<std::uint32_t>& keys) {
    // Keys pressed as A, B, C come up as C, B, A, so a modifier pressed first is let go last.
    for (const std::uint32_t code : keys | std::views::reverse) {
        if (!key(code, false)) {
            return false;
        }
    }
    return true;
}

} // namespace tamsel::testing
