// The dictation command sender's bus client, over GDBus: one call on a connection of its own, so that
// nothing of GLib's shared session connection outlives it.
#include <gio/gio.h>

#include <cstdio>

#include "Platform/Input/DictationCommandSender.h"

namespace {

using Delivery = platform::DictationCommandSender::Delivery;

void describe(const GError* error, char* detail, std::size_t detailSize) {
    std::snprintf(detail, detailSize, "%s",
                  error != nullptr && error->message != nullptr ? error->message : "");
}

Delivery classify(const GError* error) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        return Delivery::notRunning;
    }
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT)) {
        return Delivery::notAnswering;
    }
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)) {
        return Delivery::refused;
    }
    // Unknown method, object or interface: whatever holds the name is not the app.
    return Delivery::notTheApp;
}

// The given address, else the session's as the environment tells it. Never GIO's last resort, which on X11
// launches a bus of its own: a command finds the session's bus or none.
gchar* sessionAddress(const char* busAddress) {
    if (busAddress != nullptr && *busAddress != '\0') {
        return g_strdup(busAddress);
    }
    const gchar* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (session != nullptr && *session != '\0') {
        return g_strdup(session);
    }
    const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        return nullptr;
    }
    gchar* socket = g_build_filename(runtime, "bus", nullptr);
    gchar* address = nullptr;
    if (g_file_test(socket, G_FILE_TEST_EXISTS)) {
        gchar* escaped = g_dbus_address_escape_value(socket);
        address = g_strdup_printf("unix:path=%s", escaped);
        g_free(escaped);
    }
    g_free(socket);
    return address;
}

GDBusConnection* connect(const char* busAddress, GError** error) {
    gchar* address = sessionAddress(busAddress);
    if (address == nullptr) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                            "DBUS_SESSION_BUS_ADDRESS is not set and $XDG_RUNTIME_DIR/bus does not exist");
        return nullptr;
    }
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error);
    g_free(address);
    return bus;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
tamsel_dictation_command_send(const char* busAddress, const char* busName, const char* objectPath,
                              const char* interfaceName, const char* method, int timeoutMilliseconds,
                              char* detail, std::size_t detailSize) {
    if (detail == nullptr || detailSize == 0) {
        return static_cast<int>(Delivery::unavailable);
    }
    detail[0] = '\0';
    GError* error = nullptr;
    GDBusConnection* bus = connect(busAddress, &error);
    if (bus == nullptr) {
        describe(error, detail, detailSize);
        g_clear_error(&error);
        return static_cast<int>(Delivery::noBus);
    }
    // Never started by the bus: a command finds the app running or not at all.
    GVariant* reply = g_dbus_connection_call_sync(bus, busName, objectPath, interfaceName, method, nullptr,
                                                  G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                  timeoutMilliseconds, nullptr, &error);
    Delivery delivery = Delivery::taken;
    if (reply == nullptr) {
        delivery = classify(error);
        describe(error, detail, detailSize);
        g_clear_error(&error);
    } else {
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return static_cast<int>(delivery);
}

// The notification server may be started by the bus, as notify-send has it started: a session whose server
// runs only on demand still shows it.
extern "C" __attribute__((visibility("default"))) unsigned
tamsel_dictation_command_notify(const char* busAddress, const char* appName, const char* appIcon,
                                const char* title, const char* body, int timeoutMilliseconds,
                                unsigned replacesId) {
    GError* error = nullptr;
    GDBusConnection* bus = connect(busAddress, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return 0;
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // The desktop entry lets the server show the app's own name and icon.
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(appIcon));
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify",
        g_variant_new("(susssasa{sv}i)", appName, replacesId, appIcon, title, body, nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, timeoutMilliseconds, nullptr, &error);
    guint shown = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &shown);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return shown;
}
