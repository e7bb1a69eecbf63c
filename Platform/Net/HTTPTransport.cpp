/*
 * Opens the transport module once per process and hands out the HTTPTransport it returns. The
 * first caller does the work under call_once while others wait, and the outcome stays: after a
 * failed opening the pointer remains null, so later calls throw without trying or logging again.
 */
#include "Platform/Net/HTTPTransport.h"

#include <mutex>
#include <string>
#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"
#include "Platform/Net/TransportError.h"

namespace platform {

const HTTPTransport& HTTPTransport::shared() {
    static std::once_flag opened;
    static const HTTPTransport* transport = nullptr;
    std::call_once(opened, [] {
        // Never closed: libcurl's global state lives until exit.
        ModuleEntryPoint found = openModuleEntryPoint(httpTransportModule, httpTransportEntryPoint);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            using EntryPoint = const HTTPTransport* (*)();
            transport = reinterpret_cast<EntryPoint>(found.symbol)();
            // An entry point that is found but returns null is treated like a missing one, so that
            // the log line has a reason to give.
            if (transport == nullptr) {
                failure = moduleEntryPointMissing(httpTransportModule, httpTransportEntryPoint);
            }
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
