#pragma once

#include <cstddef>
#include <string>

namespace sonqua {

// The timings of one Chatterbox synthesis as its manager logs them.
struct ChatterboxTimings {
    std::size_t sampleCount = 0;
    int speechTokenCount = 0;
    double prefillSeconds = 0;
    double decodeSeconds = 0;
    int decodeSteps = 0;
    double flowSeconds = 0;
    double vocoderSeconds = 0;
};

// "Synthesized 2.36s (118 tokens): prefill 84ms, decode 21.4ms/token, flow 152ms, vocoder 40ms": the
// audio at 24 kHz, whole milliseconds cut toward zero, the decode time per step (itself below two steps).
std::string chatterboxTimingLine(const ChatterboxTimings& timings);

} // namespace sonqua
