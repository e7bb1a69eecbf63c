/*
 * Connects to a test desktop's compositor and collects the globals it announces before the
 * constructor returns. libwayland hands registry events to a free function, which passes them back
 * to the client object given as listener data. Binding later looks up both maps filled that way.
 */
#include "tests/Support/PlainWaylandClient.h"

#include <wayland-client.h>

#include <algorithm>

#include "tests/Support/PrivateDesktop.h"

namespace tamsel::testing {
namespace {

void announced(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
    static_cast<PlainWaylandClient*>(data)->announce(name, interface, version);
}
void withdrawn(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener{.global = announced, .global_remove = withdrawn};

} // namespace

PlainWaylandClient::PlainWaylandClient(const PrivateDesktop& desktop)
    : display_(wl_display_connect((desktop.runtime() / desktop.waylandDisplay()).c_str())) {
    if (display_ == nullptr) {
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // Listener calls happen inside this roundtrip, so without it both maps would still be empty
    // here. On failure the registry goes before the connection it belongs to.
    if (wl_display_roundtrip(display_) < 0) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
}

PlainWaylandClient::~PlainWaylandClient() {
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

void PlainWaylandClient::announce(std::uint32_t name, const char* interface, std::uint32_t version) {
    // An interface announced twice keeps its first entry in both maps, so version and name
    // describe the same global.
    versions_.try_emplace(interface, version);
    names_.try_emplace(interface, name);
}

void* PlainWaylandClient::bindGlobal(const wl_interface& interface) {
    // An offer of 4 against a description of 6 binds at 4. An interface never announced makes at()
    // throw std::out_of_range.
    const std::uint32_t version =
        std::min(versions_.at(interface.name), static_cast<std::uint32_t>(interface.version));
    return wl_registry_bind(registry_, names_.at(interface.name), &interface, version);
}

} // namespace tamsel::testing
