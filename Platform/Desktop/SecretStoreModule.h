#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Log/ModuleLogHost.h"

namespace platform {

// The Secret Service lookup (SecretService/Libsecret/), whose libsecret lives in a module of its own,
// opened on the first lookup, from any thread: libsecret and the GIO it is built on bring half a dozen
// shared libraries (mount, block device and SELinux ones among them) that the app would otherwise map and
// relocate at every start, before its first window, although it reads the credential only when it first
// talks to the service. The module is never closed. When it cannot be opened, every lookup reads as no
// credential, as with no Secret Service at all, and the reason is logged once.
class SecretStoreModule {
public:
    // `moduleFile` is found along the program's library path.
    explicit SecretStoreModule(std::string moduleFile = moduleFileName);
    SecretStoreModule(const SecretStoreModule&) = delete;
    SecretStoreModule& operator=(const SecretStoreModule&) = delete;

    // The secret of the item with these attributes; nullopt for none, or when the module cannot be opened.
    std::optional<std::string> lookup(std::string_view service, std::string_view account);

    // The process's one, behind SecretServiceCredential.
    static SecretStoreModule& shared();

    static constexpr const char* moduleFileName = "libtamsel_secret_store.so";

    // What the entry point fills in.
    struct BackEnd {
        std::optional<std::string> (*lookup)(std::string_view service, std::string_view account) = nullptr;
    };
    // The C function the module exports: false when it cannot make the back end.
    using EntryPoint = bool (*)(const ModuleLogHost* host, BackEnd* backEnd);
    static constexpr const char* entryPointName = "tamsel_secret_store_back_end";

private:
    const BackEnd& opened();

    const std::string moduleFile_;
    std::once_flag opened_;
    BackEnd backEnd_;
};

} // namespace platform
