#include "Platform/Foundation/LoadableModule.h"

#include <dlfcn.h>

namespace platform {

ModuleEntryPoint openModuleEntryPoint(const std::string& moduleFile, const char* entryPointName) {
    ModuleEntryPoint found;
    void* module = ::dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        found.failure = error != nullptr ? error : moduleFile;
        return found;
    }
    found.symbol = ::dlsym(module, entryPointName);
    if (found.symbol == nullptr) {
        found.failure = moduleEntryPointMissing(moduleFile, entryPointName);
    }
    return found;
}

std::string moduleEntryPointMissing(const std::string& moduleFile, const char* entryPointName) {
    return moduleFile + " has no " + entryPointName;
}

} // namespace platform
