#pragma once

#include <functional>
#include <memory>
#include <string>

// GLib's types, declared so that a user of the server does not include GIO's headers, which Qt's keywords
// break.
typedef struct _GVariant GVariant;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace tamsel::testing {

// One D-Bus object of a test's own, under a name it owns on a private bus, served on a thread of its own from
// start() on: the part that the tests' stand-ins for a desktop service or the app share.
class BusObjectServer {
public:
    // Answers a method call of the object's interface, on the serving thread; it must answer `invocation`.
    using MethodHandler =
        std::function<void(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation)>;

    // Null when it cannot connect, serve the object described by `introspection` (one interface) at
    // `objectPath` or own `busName`, with the reason in `whyNot`.
    static std::unique_ptr<BusObjectServer> start(const std::string& busAddress, const std::string& busName,
                                                  const std::string& objectPath, const std::string& introspection,
                                                  MethodHandler handler, std::string& whyNot);
    // Stops serving and closes its connection; no handler runs after it returns.
    ~BusObjectServer();
    BusObjectServer(const BusObjectServer&) = delete;
    BusObjectServer& operator=(const BusObjectServer&) = delete;

    struct Serving;

private:
    BusObjectServer() = default;

    std::unique_ptr<Serving> serving_;
};

} // namespace tamsel::testing
