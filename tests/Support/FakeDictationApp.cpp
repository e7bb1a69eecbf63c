// GLib's headers keep out of every batch with Qt: this file compiles on its own.
#include <gio/gio.h>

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

std::unique_ptr<FakeDictationApp> FakeDictationApp::start(const std::string& busAddress,
                                                          const std::string& busName, std::string& whyNot) {
    std::unique_ptr<FakeDictationApp> app(new FakeDictationApp);
    // The handler keeps this reference. It stays valid when the pointer is moved out below, since
    // the object itself does not move.
    Calls& calls = app->calls_;
    app->server_ = BusObjectServer::start(
        busAddress, busName, platform::DictationCommand::objectPath, introspection,
        [&calls](const char* method, GVariant*, GDBusMethodInvocation* invocation) {
            {
                // The command is noted before the reply goes out, so a caller that has its reply
                // finds the command in commands().
                std::lock_guard lock(calls.mutex);
                calls.commands.emplace_back(method);
            }
            g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        whyNot);
    // Without a server the half-made object is destroyed here, and `whyNot` has been handed to the
    // server's start for the reason.
    return app->server_ ? std::move(app) : nullptr;
}

std::vector<std::string> FakeDictationApp::commands() const {
    // Calls are noted on the server's thread, so the list is copied under the lock.
    std::lock_guard lock(calls_.mutex);
    return calls_.commands;
}

} // namespace tamsel::testing
