// GLib's headers stay out of any batch with Qt: this folder holds no Qt code.
#include <gio/gio.h>

#include <optional>

#include "Platform/Desktop/GLib/Gio/AccessibilityBusSwitch.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

constexpr const char* busName = "org.a11y.Bus";
constexpr const char* busPath = "/org/a11y/bus";
constexpr const char* statusInterface = "org.a11y.Status";
// The limit holds for each call on its own: switching on makes one Get and one Set, so a bus that
// never answers the second can hold the caller for about two seconds in total.
constexpr gint statusTimeoutMilliseconds = 1000;

// IsEnabled as the bus says; nullopt when it cannot be read.
std::optional<bool> isEnabled(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, busName, busPath, "org.freedesktop.DBus.Properties",
                                                  "Get", g_variant_new("(ss)", statusInterface, "IsEnabled"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                                                  statusTimeoutMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // Unpacking "(v)" gives a new reference to the inner value, separate from the reply's, so both
    // are dropped below.
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<bool> enabled;
    // The "(v)" reply type lets a value of any type through, and g_variant_get_boolean accepts a
    // boolean only. Another type leaves the result empty, just like a failed call.
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        enabled = g_variant_get_boolean(value) != FALSE;
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return enabled;
}

// Set answers with no values, so a reply of any kind counts as success and is only released.
bool setEnabled(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, busName, busPath, "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", statusInterface, "IsEnabled", g_variant_new_boolean(TRUE)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, statusTimeoutMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace

bool AccessibilityBusSwitch::switchOn() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    const std::optional<bool> enabled = isEnabled(bus);
    // Writes only after a clear "off": an unreadable state (nullopt) and one already on both end
    // here with false, without a Set. A Set that fails gives false too, so the notice is logged
    // only for a change the bus accepted.
    const bool switched = enabled && !*enabled && setEnabled(bus);
    if (switched) {
        Logger("com.tamselvoice", "accessibility")
            .notice("switched the session's accessibility on, so that applications show their text fields; "
                    "browsers started before now must be restarted to show theirs");
    }
    g_object_unref(bus);
    return switched;
}

} // namespace platform
