// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

#include "tests/Support/FakeNotificationServer.h"

namespace tamsel::testing {

namespace {

// The handler reads Notify's arguments by their position here: 0, 1, 3 and 4. With just two
// methods declared, it takes whatever is not GetCapabilities to be Notify.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s" name="app_name"/>
      <arg direction="in" type="u" name="replaces_id"/>
      <arg direction="in" type="s" name="app_icon"/>
      <arg direction="in" type="s" name="summary"/>
      <arg direction="in" type="s" name="body"/>
      <arg direction="in" type="as" name="actions"/>
      <arg direction="in" type="a{sv}" name="hints"/>
      <arg direction="in" type="i" name="expire_timeout"/>
      <arg direction="out" type="u" name="id"/>
    </method>
    <method name="GetCapabilities">
      <arg direction="out" type="as" name="capabilities"/>
    </method>
  </interface>
</node>)";

} // namespace

std::unique_ptr<FakeNotificationServer> FakeNotificationServer::start(const std::string& busAddress,
                                                                      std::string& whyNot) {
    std::unique_ptr<FakeNotificationServer> server(new FakeNotificationServer);
    // The handler keeps this reference after start() returns. It stays valid because moving the
    // unique_ptr does not move the server object it points to.
    Notes& notes = server->notes_;
    server->server_ = BusObjectServer::start(
        busAddress, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", introspection,
        [&notes](const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
            if (g_strcmp0(method, "GetCapabilities") == 0) {
                // A null builder for "as" makes an empty array, so no optional capabilities are
                // announced.
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", nullptr));
                return;
            }
            const gchar* appName = nullptr;
            const gchar* title = nullptr;
            const gchar* body = nullptr;
            guint replaces = 0;
            // "&s" borrows the text from `parameters`, so nothing is freed here. The strings must
            // be copied into the note before the reply, which gives up the invocation.
            g_variant_get_child(parameters, 0, "&s", &appName);
            g_variant_get_child(parameters, 1, "u", &replaces);
            g_variant_get_child(parameters, 3, "&s", &title);
            g_variant_get_child(parameters, 4, "&s", &body);
            guint id = 0;
            {
                std::lock_guard lock(notes.mutex);
                // The id is the count after adding, so it starts at 1 and is never the 0 that
                // means "new". A new note gets 1, a replacement of it is noted second but returns
                // 1, and the next new one gets 3.
                notes.shown.push_back({appName, title, body, replaces});
                // A replacement keeps the id of the one it replaces, as the desktops' servers do.
                id = replaces != 0 ? replaces : static_cast<guint>(notes.shown.size());
            }
            // Sent after the note is stored and the lock released, so a sender that has its reply
            // will find the notification in shown().
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        },
        whyNot);
    return server->server_ ? std::move(server) : nullptr;
}

std::vector<FakeNotificationServer::Shown> FakeNotificationServer::shown() const {
    // The copy is made under the lock because the server's thread may be adding a note meanwhile.
    std::lock_guard lock(notes_.mutex);
    return notes_.shown;
}

} // namespace tamsel::testing
