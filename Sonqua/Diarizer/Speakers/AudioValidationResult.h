#pragma once

#include <string>
#include <vector>

namespace sonqua {

// The outcome of an audio sanity check: one readable line per problem found.
struct AudioValidationResult {
    bool isValid = false;
    float durationSeconds = 0;
    std::vector<std::string> issues;

    friend bool operator==(const AudioValidationResult&, const AudioValidationResult&) = default;
};

} // namespace sonqua
