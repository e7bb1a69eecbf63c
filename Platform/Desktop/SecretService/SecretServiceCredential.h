#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A credential kept by the desktop's Secret Service (GNOME Keyring, KeePassXC, KWallet...) as the item
// with the attributes "service" and "account", whatever schema stored it (so `secret-tool store
// --label=... service <service> account <account>` puts one there). Reading never prompts: an item in
// a locked keyring, no item, no Secret Service and no session bus all read as no credential. The
// secret is never logged. Safe to call from any thread; each call asks the service afresh.
class SecretServiceCredential {
public:
    SecretServiceCredential() = delete;

    static std::optional<std::string> lookup(std::string_view service, std::string_view account);

    // A provider for whoever asks for the credential at every use.
    static std::function<std::optional<std::string>()> provider(std::string service, std::string account);
};

} // namespace platform
