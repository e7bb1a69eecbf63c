// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

#include <future>

#include "tests/Support/FakeNotificationServer.h"

namespace tamsel::testing {

namespace {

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

struct FakeNotificationServer::Serving {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<Shown> shown;

    ~Serving() {
        if (thread.joinable()) {
            g_main_context_invoke(
                context,
                [](gpointer running) -> gboolean {
                    g_main_loop_quit(static_cast<GMainLoop*>(running));
                    return G_SOURCE_REMOVE;
                },
                loop);
            thread.join();
        }
        if (bus != nullptr) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    static void called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto& serving = *static_cast<Serving*>(self);
        if (g_strcmp0(method, "GetCapabilities") == 0) {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", nullptr));
            return;
        }
        const gchar* appName = nullptr;
        const gchar* title = nullptr;
        const gchar* body = nullptr;
        guint replaces = 0;
        g_variant_get_child(parameters, 0, "&s", &appName);
        g_variant_get_child(parameters, 1, "u", &replaces);
        g_variant_get_child(parameters, 3, "&s", &title);
        g_variant_get_child(parameters, 4, "&s", &body);
        guint id = 0;
        {
            std::lock_guard lock(serving.mutex);
            serving.shown.push_back({appName, title, body, replaces});
            // A replacement keeps the id of the one it replaces, as the desktops' servers do.
            id = replaces != 0 ? replaces : static_cast<guint>(serving.shown.size());
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    }
};

std::unique_ptr<FakeNotificationServer> FakeNotificationServer::start(const std::string& busAddress,
                                                                      std::string& whyNot) {
    std::unique_ptr<FakeNotificationServer> server(new FakeNotificationServer);
    server->serving_ = std::make_unique<Serving>();
    Serving& serving = *server->serving_;
    std::promise<std::string> started;
    std::future<std::string> failure = started.get_future();
    serving.thread = std::thread([&serving, &started, busAddress] {
        g_main_context_push_thread_default(serving.context);
        GError* error = nullptr;
        serving.bus = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = serving.bus ? g_dbus_node_info_new_for_xml(introspection, &error) : nullptr;
        static const GDBusInterfaceVTable table{&Serving::called, nullptr, nullptr, {}};
        const bool registered =
            node != nullptr &&
            g_dbus_connection_register_object(serving.bus, "/org/freedesktop/Notifications",
                                              node->interfaces[0], &table, &serving, nullptr, &error) != 0;
        if (node != nullptr) {
            g_dbus_node_info_unref(node);
        }
        GVariant* owned =
            registered
                ? g_dbus_connection_call_sync(
                      serving.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                : nullptr;
        guint answer = 0;
        if (owned != nullptr) {
            g_variant_get(owned, "(u)", &answer);
            g_variant_unref(owned);
        }
        // 1: the primary owner.
        std::string why = answer == 1        ? std::string()
                          : error != nullptr ? std::string(error->message)
                                             : "the name org.freedesktop.Notifications is taken";
        g_clear_error(&error);
        const bool serves = why.empty();
        started.set_value(std::move(why));
        if (serves) {
            g_main_loop_run(serving.loop);
        }
        g_main_context_pop_thread_default(serving.context);
    });
    whyNot = failure.get();
    if (!whyNot.empty()) {
        return nullptr;
    }
    return server;
}

FakeNotificationServer::~FakeNotificationServer() = default;

std::vector<FakeNotificationServer::Shown> FakeNotificationServer::shown() const {
    std::lock_guard lock(serving_->mutex);
    return serving_->shown;
}

} // namespace tamsel::testing
