#pragma once

#include "Platform/Foundation/Error.h"

namespace tamsel {

// The runtime that runs the models cannot be opened, so no model loads whatever its files: the text is the
// runtime's own, which says what is missing and how to install it.
class ModelRuntimeError : public platform::Error {
public:
    using platform::Error::Error;

    // Throws when the process's model runtime cannot be opened; opens it where no earlier call has.
    static void check();
};

} // namespace tamsel
