#pragma once

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The work was cancelled through its stop token (for example while it slept between attempts).
class CancellationError : public platform::Error {
public:
    CancellationError() : platform::Error("The operation was cancelled.") {}
};

} // namespace sonqua
