#include "Platform/Foundation/GLibModuleLoader.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <optional>

#include "Platform/Foundation/ProgramLibraryPath.h"

namespace platform {

namespace {

// GModuleFlags' G_MODULE_BIND_LOCAL; without G_MODULE_BIND_LAZY, symbols are bound at once.
constexpr int bindLocal = 1 << 1;

} // namespace

const GLibModuleLoader* GLibModuleLoader::inProcess() {
    // Only a loader found is kept: a program may map GLib later, with the first module that brings it.
    static std::atomic<const GLibModuleLoader*> found = nullptr;
    if (const GLibModuleLoader* loader = found.load(std::memory_order_acquire)) {
        return loader;
    }
    if (::dlopen("libglib-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) == nullptr) {
        return nullptr;
    }
    // GModule needs nothing but GLib, which is mapped already. Neither is ever closed.
    void* gmodule = ::dlopen("libgmodule-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (gmodule == nullptr) {
        return nullptr;
    }
    const auto open = reinterpret_cast<Open>(::dlsym(gmodule, "g_module_open"));
    const auto symbol = reinterpret_cast<Symbol>(::dlsym(gmodule, "g_module_symbol"));
    const auto error = reinterpret_cast<Error>(::dlsym(gmodule, "g_module_error"));
    if (open == nullptr || symbol == nullptr || error == nullptr) {
        return nullptr;
    }
    const GLibModuleLoader* made = new GLibModuleLoader(open, symbol, error);
    const GLibModuleLoader* expected = nullptr;
    if (!found.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        return expected;
    }
    return made;
}

void* GLibModuleLoader::open(const std::string& fileName, std::string& failure) const {
    // GModule's dlopen searches from GModule's own library, not the program's run path.
    const std::optional<std::filesystem::path> path = findOnProgramLibraryPath(fileName);
    void* module = open_(path ? path->c_str() : fileName.c_str(), bindLocal);
    if (module == nullptr) {
        const char* error = error_();
        failure = error != nullptr ? error : fileName;
    }
    return module;
}

void* GLibModuleLoader::symbol(void* module, const char* name) const {
    void* address = nullptr;
    return symbol_(module, name, &address) != 0 ? address : nullptr;
}

} // namespace platform
