// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

#include "tests/Support/FakeNetworkMonitor.h"

// The GObject type: the interface's three properties and nothing it can reach.
struct TamselFakeNetworkMonitor {
    // Must stay the first member: GObject treats a pointer to the instance as a pointer to its
    // parent, and the casts below rely on the same layout.
    GObject parent;
    gboolean available;
};

struct TamselFakeNetworkMonitorClass {
    GObjectClass parent;
};

namespace {

// Numbering starts at 1 because GObject reserves property id 0.
enum FakeNetworkMonitorProperty : guint { propertyAvailable = 1, propertyMetered, propertyConnectivity };

// No virtual functions are filled in; GIO's getters for availability, metering and connectivity
// read the properties instead.
void fakeNetworkMonitorInterfaceInit(GNetworkMonitorInterface* /*interface*/) {}

// GNetworkMonitor requires GInitable; there is nothing to set up.
gboolean fakeNetworkMonitorInitialize(GInitable* /*initable*/, GCancellable* /*cancellable*/,
                                      GError** /*error*/) {
    return TRUE;
}

void fakeInitableInterfaceInit(GInitableIface* interface) {
    interface->init = fakeNetworkMonitorInitialize;
}

} // namespace

// The macro declares the static class_init and init functions defined below, so their names must
// keep this prefix and they must stay at global scope. GInitable comes first because
// GNetworkMonitor requires it of a type that implements it.
G_DEFINE_TYPE_WITH_CODE(TamselFakeNetworkMonitor, tamsel_fake_network_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, fakeInitableInterfaceInit)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, fakeNetworkMonitorInterfaceInit))

namespace {

void fakeNetworkMonitorGetProperty(GObject* object, guint property, GValue* value, GParamSpec* spec) {
    auto* fake = reinterpret_cast<TamselFakeNetworkMonitor*>(object);
    switch (property) {
    case propertyAvailable:
        g_value_set_boolean(value, fake->available);
        break;
    case propertyMetered:
        g_value_set_boolean(value, FALSE);
        break;
    case propertyConnectivity:
        // Derived from the same flag, so connectivity and availability cannot disagree.
        g_value_set_enum(value, fake->available ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, property, spec);
    }
}

} // namespace

static void tamsel_fake_network_monitor_class_init(TamselFakeNetworkMonitorClass* type) {
    GObjectClass* objects = G_OBJECT_CLASS(type);
    objects->get_property = fakeNetworkMonitorGetProperty;
    // Overriding reuses the interface's own property specs, so the names must match GIO's exactly;
    // the ids are what the getter switches on.
    g_object_class_override_property(objects, propertyAvailable, "network-available");
    g_object_class_override_property(objects, propertyMetered, "network-metered");
    g_object_class_override_property(objects, propertyConnectivity, "connectivity");
}

static void tamsel_fake_network_monitor_init(TamselFakeNetworkMonitor* fake) {
    fake->available = FALSE;
}

namespace tamsel::testing {

FakeNetworkMonitor::FakeNetworkMonitor(bool available)
    : monitor_(G_NETWORK_MONITOR(g_object_new(tamsel_fake_network_monitor_get_type(), nullptr))) {
    // Set directly, without a signal, since nobody can be connected to the new object yet.
    reinterpret_cast<TamselFakeNetworkMonitor*>(monitor_)->available = available;
}

FakeNetworkMonitor::~FakeNetworkMonitor() {
    // Drops this object's reference only; code that took its own keeps the monitor alive.
    g_object_unref(monitor_);
}

void FakeNetworkMonitor::change(bool available) {
    // Handlers run inside the emit call, before change() returns, so the flag must be set first
    // for them to read the new answer.
    reinterpret_cast<TamselFakeNetworkMonitor*>(monitor_)->available = available;
    g_signal_emit_by_name(monitor_, "network-changed", gboolean(available));
}

void FakeNetworkMonitor::setAvailable(bool available) {
    reinterpret_cast<TamselFakeNetworkMonitor*>(monitor_)->available = available;
    // Notifies even when the value is the same as before; "connectivity" gets no notification
    // although its answer follows the flag.
    g_object_notify(G_OBJECT(monitor_), "network-available");
}

bool FakeNetworkMonitor::watched() const {
    const guint signal = g_signal_lookup("network-changed", G_TYPE_NETWORK_MONITOR);
    // FALSE leaves blocked handlers out of the answer. Handlers on property notifications belong
    // to another signal and do not count.
    return g_signal_has_handler_pending(monitor_, signal, 0, FALSE);
}

} // namespace tamsel::testing
