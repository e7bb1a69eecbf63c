#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// What the Silero model carries from one window to the next: its recurrent state and the last
// samples of the previous window, fed again as left context.
struct VadState {
    static constexpr std::size_t contextLength = 64;
    static constexpr std::size_t stateLength = 128;

    std::vector<float> hiddenState = std::vector<float>(stateLength, 0.0f);
    std::vector<float> cellState = std::vector<float>(stateLength, 0.0f);
    std::vector<float> context = std::vector<float>(contextLength, 0.0f);

    // 128, 128 and 64 zeros.
    static VadState initial() { return {}; }

    friend bool operator==(const VadState&, const VadState&) = default;
};

} // namespace sonqua
