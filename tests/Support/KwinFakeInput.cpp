#include "tests/Support/KwinFakeInput.h"

#include <wayland-client.h>

#include <cstring>
#include <ranges>

#include "tests/Support/WaylandDesktop.h"

namespace tamsel::testing {
namespace {

constexpr const char* fakeInputName = "org_kde_kwin_fake_input";
// keyboard_key came with version 4, the one KWin 5.27 offers.
constexpr std::uint32_t keyboardVersion = 4;

// The requests of fake-input.xml in their order, for libwayland-client; the protocol has no events.
namespace Request {
constexpr std::uint32_t authenticate = 0;
constexpr std::uint32_t keyboardKey = 10;
} // namespace Request
constexpr std::uint32_t released = 0;
constexpr std::uint32_t pressed = 1;

const wl_interface* noTypes[] = {nullptr, nullptr, nullptr};
const wl_message fakeInputRequests[] = {
    {"authenticate", "ss", noTypes},  {"pointer_motion", "ff", noTypes},
    {"button", "uu", noTypes},        {"axis", "uf", noTypes},
    {"touch_down", "2uff", noTypes},  {"touch_motion", "2uff", noTypes},
    {"touch_up", "2u", noTypes},      {"touch_cancel", "2", noTypes},
    {"touch_frame", "2", noTypes},    {"pointer_motion_absolute", "3ff", noTypes},
    {"keyboard_key", "4uu", noTypes},
};
const wl_interface fakeInputInterface = {fakeInputName,
                                         static_cast<int>(keyboardVersion),
                                         static_cast<int>(std::size(fakeInputRequests)),
                                         fakeInputRequests,
                                         0,
                                         nullptr};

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
const wl_registry_listener registryListener{global, globalRemoved};

} // namespace

std::unique_ptr<KwinFakeInput> KwinFakeInput::connect(const WaylandDesktop& desktop, std::string& whyNot) {
    std::unique_ptr<KwinFakeInput> input(new KwinFakeInput());
    const std::string socket = (desktop.runtime() / desktop.waylandDisplay()).string();
    input->display_ = wl_display_connect(socket.c_str());
    if (input->display_ == nullptr) {
        whyNot = "no connection to " + socket;
        return nullptr;
    }
    Announced announced;
    wl_registry* registry = wl_display_get_registry(input->display_);
    input->registry_ = reinterpret_cast<wl_proxy*>(registry);
    wl_registry_add_listener(registry, &registryListener, &announced);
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
    input->version_ = keyboardVersion;
    input->fakeInput_ = static_cast<wl_proxy*>(
        wl_registry_bind(registry, announced.name, &fakeInputInterface, keyboardVersion));
    wl_proxy_marshal_flags(input->fakeInput_, Request::authenticate, nullptr, input->version_, 0,
                           "Tamsel Voice tests", "presses the keys a user would");
    if (wl_display_roundtrip(input->display_) < 0) {
        whyNot = std::string("the compositor refused ") + fakeInputName;
        return nullptr;
    }
    return input;
}

KwinFakeInput::~KwinFakeInput() {
    if (fakeInput_ != nullptr) {
        wl_proxy_destroy(fakeInput_);
    }
    if (registry_ != nullptr) {
        wl_proxy_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

bool KwinFakeInput::key(std::uint32_t code, bool down) {
    wl_proxy_marshal_flags(fakeInput_, Request::keyboardKey, nullptr, version_, 0, code,
                           down ? pressed : released);
    return wl_display_roundtrip(display_) >= 0;
}

bool KwinFakeInput::press(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t code : keys) {
        if (!key(code, true)) {
            return false;
        }
    }
    return true;
}

bool KwinFakeInput::release(const std::vector<std::uint32_t>& keys) {
    for (const std::uint32_t code : keys | std::views::reverse) {
        if (!key(code, false)) {
            return false;
        }
    }
    return true;
}

} // namespace tamsel::testing
