/*
 * Opens a shared library on the first lookup and calls the function pointer its entry point filled
 * in. Threads that arrive together wait in call_once for the one doing the opening, then read the
 * back end without a lock, since nothing writes it afterwards. A module that failed to open leaves
 * the pointer null and is not tried again.
 */
#include "Platform/Desktop/SecretStoreModule.h"

#include <utility>

#include "Platform/Foundation/LoadableModule.h"
#include "Platform/Log/Logger.h"

namespace platform {

SecretStoreModule::SecretStoreModule(std::string moduleFile) : moduleFile_(std::move(moduleFile)) {}

SecretStoreModule& SecretStoreModule::shared() {
    // Never destroyed: a lookup may still run on another thread while the program exits.
    static SecretStoreModule* const module = new SecretStoreModule();
    return *module;
}

std::optional<std::string> SecretStoreModule::lookup(std::string_view service, std::string_view account) {
    const BackEnd& backEnd = opened();
    if (backEnd.lookup == nullptr) {
        return std::nullopt;
    }
    return backEnd.lookup(service, account);
}

const SecretStoreModule::BackEnd& SecretStoreModule::opened() {
    std::call_once(opened_, [this] {
        // Never closed: the GLib types libsecret registers live until exit.
        ModuleEntryPoint found = openModuleEntryPoint(moduleFile_, entryPointName);
        std::string failure = std::move(found.failure);
        if (found.symbol != nullptr) {
            // Filled in a local first, so an entry point that sets the pointer but returns false
            // leaves backEnd_ empty.
            BackEnd made;
            if (reinterpret_cast<EntryPoint>(found.symbol)(&programLogHost(), &made) &&
                made.lookup != nullptr) {
                backEnd_ = made;
            } else {
                failure = moduleEntryPointMissing(moduleFile_, entryPointName);
            }
        }
        if (!failure.empty()) {
            Logger("com.tamselvoice", "cloud").error("secret store unavailable: {}", log::pub(failure));
        }
    });
    return backEnd_;
}

} // namespace platform
