#pragma once

#include <cstddef>

namespace sonqua {

// The Silero detector's window: 4096 samples (256 ms) of 16 kHz mono audio, one speech probability
// each. The detector and the batch segmenter both count in these windows.
struct VadWindow {
    VadWindow() = delete;

    static constexpr std::size_t chunkSize = 4096;
    static constexpr int sampleRate = 16000;
};

} // namespace sonqua
