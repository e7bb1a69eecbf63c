// The Secret Service credential against GNOME Keyring's secrets daemon on a private session bus, its
// login keyring unlocked in a temporary home. A monitor on the bus sees every call that could prompt.
#include "Platform/Desktop/SecretService/SecretServiceCredential.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Creates the login keyring in the empty home and unlocks it in the same step.
constexpr const char* keyringPassword = "keyring-test-password";
constexpr const char* credentialService = "com.tamselvoice.app.test";

// The schema secret-tool stores with: only the attributes tie an item to the credential.
const SecretSchema genericSchema = {"org.freedesktop.Secret.Generic",
                                    SECRET_SCHEMA_NONE,
                                    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};

// Lets unique_ptr drop one GObject reference; objects that others also hold, such as the shared
// bus connection, live on.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using SessionBus = std::unique_ptr<GDBusConnection, GObjectRelease>;

// Gives a reference to the connection GLib shares across the process, or null when there is no
// bus, which the caller has to check.
SessionBus sessionBus() {
    SessionBus bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (bus) {
        // The bus of one test goes away while the process carries on.
        g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    }
    return bus;
}

// Counts the method calls of the Secret Service's interfaces that pass the bus.
class SecretServiceMonitor {
public:
    // Opens a connection of its own instead of the shared one, because a connection that becomes a
    // monitor can no longer make calls.
    explicit SecretServiceMonitor(const std::string& address) {
        connection_.reset(g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr));
        if (!connection_) {
            return;
        }
        g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
        // Added before BecomeMonitor, so no copy can arrive unseen. The filter keeps a bare
        // pointer to this object, which therefore must not move while the connection is open.
        g_dbus_connection_add_filter(connection_.get(), &SecretServiceMonitor::seen, this, nullptr);
        // The null entry ends the array, as the ^as format below requires.
        const char* rules[] = {"type='method_call',interface='org.freedesktop.Secret.Service'",
                               "type='method_call',interface='org.freedesktop.Secret.Prompt'", nullptr};
        GVariant* reply = g_dbus_connection_call_sync(
            connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        // A refused or timed-out call leaves this false, and the test stops there instead of
        // trusting counters that would stay at zero.
        monitoring_ = reply != nullptr;
        if (reply != nullptr) {
            g_variant_unref(reply);
        }
    }
    ~SecretServiceMonitor() {
        // Closed explicitly because members are destroyed in reverse order: the counters the
        // filter writes to would go before connection_ does.
        if (connection_) {
            g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
        }
    }

    bool monitoring() const { return monitoring_; }
    int searches() const { return searches_; }
    // Unlock calls and prompts: what would put a dialog in front of the user.
    int prompting() const { return prompting_; }

private:
    // Copies of other peers' calls are dropped here: dispatched, they would be answered, and a monitor
    // that sends is cut off by the bus.
    static GDBusMessage* seen(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer context) {
        // Outgoing messages and replies pass through untouched; otherwise the answer to
        // BecomeMonitor would never reach the constructor.
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            return message;
        }
        auto& self = *static_cast<SecretServiceMonitor*>(context);
        // Either may be null, since the interface is optional in a method call, and a std::string
        // must not be built from null.
        const char* interface = g_dbus_message_get_interface(message);
        const char* member = g_dbus_message_get_member(message);
        const std::string interfaceName = interface != nullptr ? interface : "";
        const std::string memberName = member != nullptr ? member : "";
        if (interfaceName == "org.freedesktop.Secret.Service" && memberName == "SearchItems") {
            ++self.searches_;
        }
        if (memberName == "Unlock" || interfaceName == "org.freedesktop.Secret.Prompt") {
            ++self.prompting_;
        }
        // The filter owns the message it is given, so dropping it means releasing it and returning
        // null.
        g_object_unref(message);
        return nullptr;
    }

    std::unique_ptr<GDBusConnection, GObjectRelease> connection_;
    bool monitoring_ = false;
    // Atomic, as the filter runs on GDBus's worker thread while the test reads the counts.
    std::atomic<int> searches_ = 0;
    std::atomic<int> prompting_ = 0;
};

class SecretServiceCredentialTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAMSEL_START_OR_SKIP(bus, tamsel::testing::PrivateBus);
        // Set before the test makes its first session bus connection, which takes its address from
        // here.
        environment.set("DBUS_SESSION_BUS_ADDRESS", bus->address());
        environment.set("HOME", home.path().string());
        environment.set("XDG_DATA_HOME", (home.path() / "data").string());
        environment.set("XDG_CONFIG_HOME", (home.path() / "config").string());
        std::filesystem::create_directories(home.path() / "run");
        // A runtime directory must be open to its owner alone (0700), while create_directories
        // leaves the mode to the umask.
        std::filesystem::permissions(home.path() / "run", std::filesystem::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", (home.path() / "run").string());
    }

    void TearDown() override {
        // Drops the service proxy libsecret caches for the process, so the next test does not meet
        // one tied to this bus.
        secret_service_disconnect();
        tamsel::testing::stopProcess(keyring);
    }

    // The keyring daemon, its login keyring made and unlocked with the password on its standard input.
    void startKeyring() {
        int pipe[2];
        // Close-on-exec keeps the write end out of the daemon. If it held a copy, its standard
        // input would never reach the end, and it would go on waiting for the rest of the
        // password.
        ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        keyring = tamsel::testing::spawnProcess(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            {{}, home.path() / "keyring.log", {{pipe[0], STDIN_FILENO}}});
        ::close(pipe[0]);
        ASSERT_GT(keyring, 0) << "gnome-keyring-daemon could not be started (is gnome-keyring installed?)";
        // Sent without a newline, as the daemon takes everything up to the end of its input as the
        // password. These 21 bytes fit in the pipe's buffer, so the write does not block.
        ASSERT_EQ(::write(pipe[1], keyringPassword, std::strlen(keyringPassword)),
                  static_cast<ssize_t>(std::strlen(keyringPassword)));
        ::close(pipe[1]);

        const SessionBus connection = sessionBus();
        ASSERT_TRUE(connection);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // A started process is not yet a usable service: storing needs the default collection, so
        // this asks every 20 ms for up to 10 seconds.
        while (!defaultKeyringReady(connection.get())) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the keyring did not come up: " << tamsel::testing::readFile(home.path() / "keyring.log");
            std::this_thread::sleep_for(20ms);
        }
    }

    static bool defaultKeyringReady(GDBusConnection* connection) {
        // NO_AUTO_START keeps the bus from launching a secrets service of its own while the
        // spawned one is coming up. Until the name is owned the call fails, which counts as not
        // ready.
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
            G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
        if (reply == nullptr) {
            return false;
        }
        const gchar* path = nullptr;
        // The & borrows the string from the reply, so the comparison has to come before the reply
        // is released.
        g_variant_get(reply, "(&o)", &path);
        // The service answers with the path / when no collection has the alias.
        const bool ready = std::string(path) != "/";
        g_variant_unref(reply);
        return ready;
    }

    static void store(const char* account, const char* secret) {
        GError* error = nullptr;
        // The attribute names and values are a variable argument list that the final null ends.
        // Service and account are the pair that lookup is later asked for.
        const bool stored = secret_password_store_sync(
            &genericSchema, SECRET_COLLECTION_DEFAULT, "Tamsel Voice cloud", secret, nullptr, &error,
            "service", credentialService, "account", account, nullptr);
        EXPECT_TRUE(stored) << (error ? error->message : "");
        g_clear_error(&error);
    }

    static void lockDefaultKeyring() {
        GError* error = nullptr;
        std::unique_ptr<SecretService, GObjectRelease> service(
            secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error));
        ASSERT_TRUE(service) << (error ? error->message : "");
        std::unique_ptr<SecretCollection, GObjectRelease> collection(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        ASSERT_TRUE(collection) << (error ? error->message : "");
        // The list only borrows the collection: g_list_free releases the nodes, and the unique_ptr
        // still holds the reference.
        GList* objects = g_list_append(nullptr, collection.get());
        // Returns how many objects were locked, so 1 means the default collection and nothing
        // less. The call is named Lock, which the monitor does not count as prompting.
        const int locked = secret_service_lock_sync(service.get(), objects, nullptr, nullptr, &error);
        g_list_free(objects);
        ASSERT_EQ(locked, 1) << (error ? error->message : "");
    }

    // Declared first and so destroyed last: the bus is gone and the environment restored before
    // the directory is removed.
    tamsel::testing::TemporaryDirectory home;
    tamsel::testing::ScopedEnvironment environment;
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    pid_t keyring = -1;
};

// GLib keeps its session bus connection for the life of the process, closed or not, so everything that
// needs a live bus is one test on one bus.
TEST_F(SecretServiceCredentialTest, AnUnlockedItemComesBackAndNothingElseDoesWithoutAPrompt) {
    // Watching begins before the keyring exists, so the counts cover every lookup in the test.
    const SecretServiceMonitor monitor(bus->address());
    ASSERT_TRUE(monitor.monitoring());
    // No Secret Service on the bus yet.
    EXPECT_EQ(SecretServiceCredential::lookup(credentialService, "cloud"), std::nullopt);

    ASSERT_NO_FATAL_FAILURE(startKeyring());
    store("cloud", "tok-123 ü");
    store("other", "not this one");
    EXPECT_EQ(SecretServiceCredential::lookup(credentialService, "cloud"), "tok-123 ü");
    // The provider is a callable, and the second pair of parentheses runs it.
    EXPECT_EQ(SecretServiceCredential::provider(credentialService, "cloud")(), "tok-123 ü");
    EXPECT_EQ(SecretServiceCredential::lookup(credentialService, "missing"), std::nullopt);
    // The account exists, but under another service: both attributes have to match.
    EXPECT_EQ(SecretServiceCredential::lookup("com.example.other", "cloud"), std::nullopt);

    ASSERT_NO_FATAL_FAILURE(lockDefaultKeyring());
    const auto started = std::chrono::steady_clock::now();
    // The item is still stored, only locked. The lookup must give nothing rather than ask for an
    // unlock, and the time limit below shows that it does not sit waiting on a dialog.
    EXPECT_EQ(SecretServiceCredential::lookup(credentialService, "cloud"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);

    // The monitor's copies arrive on its own thread: one search per lookup with a keyring, no unlock.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Five are expected: the stored item, the provider, the missing account, the other service and
    // the locked item. The first lookup, made before the keyring ran, adds none.
    while (monitor.searches() < 5 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(monitor.searches(), 5);
    EXPECT_EQ(monitor.prompting(), 0);
}

TEST_F(SecretServiceCredentialTest, WithoutASessionBusThereIsNone) {
    // Nothing listens at this path in the temporary home, so connecting fails and the lookup has
    // to come back empty.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string());
    EXPECT_EQ(SecretServiceCredential::lookup(credentialService, "cloud"), std::nullopt);
}

} // namespace
} // namespace platform
