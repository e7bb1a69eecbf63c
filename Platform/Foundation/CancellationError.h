#pragma once

#include <exception>

#include "Platform/Foundation/Error.h"

namespace platform {

// The work was cancelled (its stop token was requested, or it was asked to stop) before it finished.
class CancellationError : public Error {
public:
    CancellationError() : Error("The operation was cancelled.") {}
};

// Whether `error` is a CancellationError.
inline bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace platform
