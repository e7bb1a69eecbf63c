#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Secret Service lookup behind SecretServiceCredential, on libsecret, built into the secret store's
// module (SecretStoreModule): it never prompts, and every failure reads as no credential.
class LibsecretCredentials {
public:
    LibsecretCredentials() = delete;

    static std::optional<std::string> lookup(std::string_view service, std::string_view account);
};

} // namespace platform
