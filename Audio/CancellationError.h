#pragma once

#include "Platform/Foundation/Error.h"

#include <exception>

namespace tamsel {

// The work was cancelled (its stop token was requested, or it was asked to stop) before it finished.
class CancellationError : public platform::Error {
public:
    CancellationError() : platform::Error("The operation was cancelled.") {}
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

} // namespace tamsel
