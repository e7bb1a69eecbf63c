#pragma once

// GIO's type, declared here so that tests using Qt can hold the fake without GLib's headers.
typedef struct _GNetworkMonitor GNetworkMonitor;

namespace tamsel::testing {

// A GIO network monitor whose answer the test sets: a GObject implementing GNetworkMonitor, which
// emits its signals on the test's thread.
class FakeNetworkMonitor {
public:
    explicit FakeNetworkMonitor(bool available);
    ~FakeNetworkMonitor();
    FakeNetworkMonitor(const FakeNetworkMonitor&) = delete;
    FakeNetworkMonitor& operator=(const FakeNetworkMonitor&) = delete;

    GNetworkMonitor* monitor() const { return monitor_; }
    // Sets the answer and emits "network-changed", as GIO does when a route comes or goes.
    void change(bool available);
    // Sets the answer and notifies the "network-available" property alone, as GIO does when
    // NetworkManager's connectivity changes.
    void setAvailable(bool available);
    // Whether anything is connected to the change signal now.
    bool watched() const;

private:
    GNetworkMonitor* monitor_;
};

} // namespace tamsel::testing
