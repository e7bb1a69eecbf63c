#include "Platform/Net/HTTPTransport.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "Platform/Log/Logger.h"
#include "Platform/Net/TransportError.h"

namespace platform {

const HTTPTransport& HTTPTransport::shared() {
    static std::once_flag opened;
    static const HTTPTransport* transport = nullptr;
    std::call_once(opened, [] {
        std::string failure;
        // Never closed: libcurl's global state lives until exit.
        if (void* module = ::dlopen(httpTransportModule, RTLD_NOW | RTLD_LOCAL)) {
            using EntryPoint = const HTTPTransport* (*)();
            auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, httpTransportEntryPoint));
            transport = entry != nullptr ? entry() : nullptr;
            if (transport == nullptr) {
                failure = std::string(httpTransportModule) + " has no " + httpTransportEntryPoint;
            }
        } else {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : httpTransportModule;
        }
        if (transport == nullptr) {
            Logger("com.tamselvoice", "network").error("HTTP transport unavailable: {}", log::pub(failure));
        }
    });
    if (transport == nullptr) {
        throw TransportError(TransportError::Kind::other);
    }
    return *transport;
}

} // namespace platform
