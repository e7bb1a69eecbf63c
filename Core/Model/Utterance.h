#pragma once

#include <cstdint>
#include <vector>

namespace tamsel {

// A captured stretch of mono audio with the host-clock ticks of its first sample and
// of its end.
struct Utterance {
    std::vector<float> samples;
    std::uint64_t startHostTime = 0;
    std::uint64_t endHostTime = 0;
};

} // namespace tamsel
