/*
 * Turns the runtime's own report that it is unavailable into a thrown error.
 */
#include "Core/Speech/ModelRuntimeError.h"

#include "Platform/ML/ModelRuntime.h"

namespace tamsel {

void ModelRuntimeError::check() {
    if (std::optional<std::string> failure = platform::ModelRuntime::unavailable()) {
        throw ModelRuntimeError(*failure);
    }
}

} // namespace tamsel
