// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>

#include "Platform/Input/DictationCommand.h"
#include "tests/Support/FakeDictationApp.h"

namespace tamsel::testing {

namespace {

constexpr const char* introspection = R"(<node>
  <interface name="com.tamselvoice.Dictation">
    <method name="Toggle"/>
    <method name="Start"/>
    <method name="Stop"/>
  </interface>
</node>)";

} // namespace

struct FakeDictationApp::Serving {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    GDBusConnection* bus = nullptr;
    std::thread thread;
    mutable std::mutex mutex;
    std::vector<std::string> commands;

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
                       GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        auto& serving = *static_cast<Serving*>(self);
        {
            std::lock_guard lock(serving.mutex);
            serving.commands.emplace_back(method);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
};

std::unique_ptr<FakeDictationApp> FakeDictationApp::start(const std::string& busAddress,
                                                          const std::string& busName, std::string& whyNot) {
    std::unique_ptr<FakeDictationApp> app(new FakeDictationApp);
    app->serving_ = std::make_unique<Serving>();
    Serving& serving = *app->serving_;
    std::promise<std::string> started;
    std::future<std::string> failure = started.get_future();
    serving.thread = std::thread([&serving, &started, busAddress, busName] {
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
            g_dbus_connection_register_object(serving.bus, platform::DictationCommand::objectPath,
                                              node->interfaces[0], &table, &serving, nullptr, &error) != 0;
        if (node != nullptr) {
            g_dbus_node_info_unref(node);
        }
        GVariant* owned = registered ? g_dbus_connection_call_sync(
                                           serving.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "RequestName",
                                           g_variant_new("(su)", busName.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                           G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
                                     : nullptr;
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
    return app;
}

FakeDictationApp::~FakeDictationApp() = default;

std::vector<std::string> FakeDictationApp::commands() const {
    std::lock_guard lock(serving_->mutex);
    return serving_->commands;
}

} // namespace tamsel::testing
