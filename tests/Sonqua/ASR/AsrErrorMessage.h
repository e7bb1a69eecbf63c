#pragma once

#include <string>

#include "Sonqua/Shared/Recognition/ASRError.h"

namespace tamsel::testing {

// The text of the ASRError that `body` throws, or "no ASRError"; any other exception escapes.
template <class Body> std::string asrErrorMessage(Body body) {
    try {
        body();
    } catch (const sonqua::ASRError& error) {
        return error.what();
    }
    return "no ASRError";
}

} // namespace tamsel::testing
