#include "Platform/Accelerate/MatrixRoutines.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "Platform/Foundation/Error.h"

namespace platform {

const MatrixRoutines& MatrixRoutines::shared() {
    static std::once_flag opened;
    static const MatrixRoutines* routines = nullptr;
    static std::string failure;
    std::call_once(opened, [] {
        // Never closed: the library's threads live until exit.
        void* module = ::dlopen(matrixRoutinesModule, RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            failure = error != nullptr ? error : matrixRoutinesModule;
            return;
        }
        using EntryPoint = const MatrixRoutines* (*)();
        auto entry = reinterpret_cast<EntryPoint>(::dlsym(module, matrixRoutinesEntryPoint));
        routines = entry != nullptr ? entry() : nullptr;
        if (routines == nullptr) {
            failure = std::string(matrixRoutinesModule) + " has no " + matrixRoutinesEntryPoint;
        }
    });
    if (routines == nullptr) {
        throw Error("The matrix library could not be opened: " + failure);
    }
    return *routines;
}

} // namespace platform
