/*
 * Resolves the matrix module's function table once per process and gives each caller the same
 * reference. A failed attempt counts as well: the callback returns normally, so later calls throw
 * the stored message without trying again.
 */
#include "Platform/Accelerate/MatrixRoutines.h"

#include <mutex>
#include <string>
#include <utility>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/LoadableModule.h"

namespace platform {

const MatrixRoutines& MatrixRoutines::shared() {
    static std::once_flag opened;
    static const MatrixRoutines* routines = nullptr;
    static std::string failure;
    std::call_once(opened, [] {
        // Never closed: the library's threads live until exit.
        ModuleEntryPoint found = openModuleEntryPoint(matrixRoutinesModule, matrixRoutinesEntryPoint);
        failure = std::move(found.failure);
        if (found.symbol == nullptr) {
            return;
        }
        using EntryPoint = const MatrixRoutines* (*)();
        routines = reinterpret_cast<EntryPoint>(found.symbol)();
        if (routines == nullptr) {
            failure = moduleEntryPointMissing(matrixRoutinesModule, matrixRoutinesEntryPoint);
        }
    });
    // Needs no lock, as call_once makes the callback's writes visible to each thread that returns
    // from it.
    if (routines == nullptr) {
        throw Error("The matrix library could not be opened: " + failure);
    }
    return *routines;
}

} // namespace platform
