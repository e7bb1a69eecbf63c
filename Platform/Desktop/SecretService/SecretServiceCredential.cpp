/*
 * Passes each lookup to the process's shared SecretStoreModule, directly or through a closure.
 */
#include "Platform/Desktop/SecretService/SecretServiceCredential.h"

#include <utility>

#include "Platform/Desktop/SecretStoreModule.h"

namespace platform {

std::optional<std::string> SecretServiceCredential::lookup(std::string_view service,
                                                           std::string_view account) {
    return SecretStoreModule::shared().lookup(service, account);
}

std::function<std::optional<std::string>()> SecretServiceCredential::provider(std::string service,
                                                                              std::string account) {
    // The closure owns both strings, so it can outlive the caller's; lookup gets views of them for
    // the length of the call.
    return [service = std::move(service), account = std::move(account)] { return lookup(service, account); };
}

} // namespace platform
