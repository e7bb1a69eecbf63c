#include "Platform/Foundation/LoadableModule.h"

#include <dlfcn.h>

#include "Platform/Foundation/GLibModuleLoader.h"

namespace platform {

ModuleEntryPoint openModuleEntryPoint(const std::string& moduleFile, const char* entryPointName) {
    ModuleEntryPoint found;
    // Where GLib runs, a module is opened as GLib opens its own, so that the two loaders' locks are
    // always taken in one order.
    if (const GLibModuleLoader* glib = GLibModuleLoader::inProcess()) {
        void* module = glib->open(moduleFile, found.failure);
        if (module == nullptr) {
            return found;
        }
        found.symbol = glib->symbol(module, entryPointName);
    } else {
        void* module = ::dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            found.failure = error != nullptr ? error : moduleFile;
            return found;
        }
        found.symbol = ::dlsym(module, entryPointName);
    }
    if (found.symbol == nullptr) {
        found.failure = moduleEntryPointMissing(moduleFile, entryPointName);
    }
    return found;
}

std::string moduleEntryPointMissing(const std::string& moduleFile, const char* entryPointName) {
    return moduleFile + " has no " + entryPointName;
}

} // namespace platform
