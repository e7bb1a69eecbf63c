#pragma once

#include <string>

#include <gtest/gtest.h>

#include "textnorm/include/textnorm.h"

namespace textnorm::testing {

// A C interface result that must be there, copied and released.
inline std::string take(char* result) {
    EXPECT_NE(result, nullptr);
    std::string text = result != nullptr ? result : "";
    nemo_free_string(result);
    return text;
}

} // namespace textnorm::testing
