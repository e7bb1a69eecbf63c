#pragma once

#include <array>

namespace sonqua {

struct MurrelConstants {
    MurrelConstants() = delete;

    // The frame counts of the duration-bucketed synthesizer bundles, smallest first.
    static constexpr std::array<int, 8> frameBuckets{256, 384, 512, 640, 768, 896, 1024, 2048};
};

} // namespace sonqua
