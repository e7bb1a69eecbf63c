// The secret store module's entry point: the libsecret lookup for SecretStoreModule.
#include "Platform/Desktop/SecretService/Libsecret/LibsecretCredentials.h"
#include "Platform/Desktop/SecretStoreModule.h"
#include "Platform/Log/ModuleLogHost.h"

// Checks its arguments, routes this module's log to the host and only then fills in the lookup
// pointer, so a false return leaves the back end as the caller made it.
extern "C" __attribute__((visibility("default"))) bool
tamsel_secret_store_back_end(const platform::ModuleLogHost* host,
                             platform::SecretStoreModule::BackEnd* backEnd) {
    if (host == nullptr || host->record == nullptr || backEnd == nullptr) {
        return false;
    }
    platform::forwardModuleLog(*host);
    backEnd->lookup = platform::LibsecretCredentials::lookup;
    return true;
}
