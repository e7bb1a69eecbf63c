#pragma once

#include <cstdint>
#include <map>
#include <string>

struct wl_display;
struct wl_interface;
struct wl_registry;

namespace tamsel::testing {

class PrivateDesktop;

// A client of a test desktop's compositor as any program is, for checking what the compositor tells
// programs: its own connection and the globals announced to it, by interface name with the version
// offered.
class PlainWaylandClient {
public:
    // Connects and reads the globals; display() is null when the compositor cannot be reached or closes
    // the connection meanwhile.
    explicit PlainWaylandClient(const PrivateDesktop& desktop);
    ~PlainWaylandClient();
    PlainWaylandClient(const PlainWaylandClient&) = delete;
    PlainWaylandClient& operator=(const PlainWaylandClient&) = delete;

    wl_display* display() const { return display_; }
    const std::map<std::string, std::uint32_t>& versions() const { return versions_; }

    // The offered global bound at the version the interface is described at, or the compositor's where
    // that is older.
    template <class Proxy> Proxy* bind(const wl_interface& interface) {
        return static_cast<Proxy*>(bindGlobal(interface));
    }

    // For the registry's listener.
    void announce(std::uint32_t name, const char* interface, std::uint32_t version);

private:
    void* bindGlobal(const wl_interface& interface);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::map<std::string, std::uint32_t> versions_;
    std::map<std::string, std::uint32_t> names_;
};

} // namespace tamsel::testing
