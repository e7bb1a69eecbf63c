#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"

namespace sonqua::testing {

// The message of the processingFailed error the call throws, or "no error".
inline std::string processingFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::processingFailed) << error.description();
        return error.message();
    }
    return "no error";
}

} // namespace sonqua::testing
