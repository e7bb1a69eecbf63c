// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

#include <future>
#include <thread>

#include "tests/Support/BusObjectServer.h"

namespace tamsel::testing {

// The GLib side of one server. The main context is its own, so calls are dispatched on `thread`
// and not on a loop the test program may run. `bus` stays null when connecting fails.
struct BusObjectServer::Serving {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;
    MethodHandler handler;

    // The order matters: once the thread is joined nobody iterates the context, so no handler can
    // run while the connection, the loop and the context go.
    ~Serving() {
        if (thread.joinable()) {
            // The quit is queued on the context rather than called here: a quit that came before
            // g_main_loop_run() would be lost, as running sets the loop going again. Where serve()
            // failed the loop does not run, and the join needs no quit.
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
            // The connection is private to this object, so closing it also gives up the bus name.
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    // GIO takes a plain function; `self` is the `this` handed over at registration.
    static void called(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<Serving*>(self)->handler(method, parameters, invocation);
    }

    // Connects, serves the object and owns the name; the reason it could not, or empty.
    std::string serve(const std::string& busAddress, const std::string& busName, const std::string& objectPath,
                      const std::string& introspection) {
        // Each step runs only if the one before succeeded, so `error` is set at most once and
        // keeps the first reason.
        GError* error = nullptr;
        // The message bus flag makes GIO send the opening Hello, without which the bus gives no
        // unique name and takes no other calls.
        bus = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(introspection.c_str(), &error) : nullptr;
        static const GDBusInterfaceVTable table{&Serving::called, nullptr, nullptr, {}};
        // GIO delivers calls to the context that is the thread's default at registration, so the
        // caller must have pushed `context` before. Only the first interface is served. The object
        // is registered before the name is requested, so a client that sees the name finds the
        // object.
        const bool registered =
            node != nullptr && g_dbus_connection_register_object(bus, objectPath.c_str(), node->interfaces[0],
                                                                 &table, this, nullptr, &error) != 0;
        if (node != nullptr) {
            g_dbus_node_info_unref(node);
        }
        // 4: fail rather than queue where the name is taken.
        GVariant* owned = registered ? g_dbus_connection_call_sync(
                                           bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "RequestName",
                                           g_variant_new("(su)", busName.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                                     : nullptr;
        // Zero stands for no reply at all. A reply other than 1 leaves `error` null, and that is
        // how a taken name is told apart from a failed call.
        guint answer = 0;
        if (owned != nullptr) {
            g_variant_get(owned, "(u)", &answer);
            g_variant_unref(owned);
        }
        // 1: the primary owner.
        std::string why = answer == 1        ? std::string()
                          : error != nullptr ? std::string(error->message)
                                             : "the name " + busName + " is taken";
        g_clear_error(&error);
        return why;
    }
};

// The new thread connects and reports through the promise, while this one waits for the reason;
// only an empty reason lets the thread go on to its loop.
std::unique_ptr<BusObjectServer> BusObjectServer::start(const std::string& busAddress, const std::string& busName,
                                                        const std::string& objectPath,
                                                        const std::string& introspection, MethodHandler handler,
                                                        std::string& whyNot) {
    std::unique_ptr<BusObjectServer> server(new BusObjectServer);
    server->serving_ = std::make_unique<Serving>();
    Serving& serving = *server->serving_;
    // Set before the thread starts, since calls may arrive as soon as the loop runs.
    serving.handler = std::move(handler);
    std::promise<std::string> started;
    std::future<std::string> failure = started.get_future();
    serving.thread = std::thread([&serving, &started, busAddress, busName, objectPath, introspection] {
        g_main_context_push_thread_default(serving.context);
        std::string why = serving.serve(busAddress, busName, objectPath, introspection);
        // Noted first, because the next line moves the text away.
        const bool serves = why.empty();
        started.set_value(std::move(why));
        if (serves) {
            g_main_loop_run(serving.loop);
        }
        g_main_context_pop_thread_default(serving.context);
    });
    whyNot = failure.get();
    if (!whyNot.empty()) {
        // Dropping `server` joins the finished thread and closes any connection it had opened.
        return nullptr;
    }
    return server;
}

// Defined here, where Serving is complete, because the unique_ptr must be able to delete it.
// Serving's destructor does the stopping.
BusObjectServer::~BusObjectServer() = default;

} // namespace tamsel::testing
