#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "Sonqua/Audio/VadStream.h"

namespace sonqua {
class VadManager;
}

namespace tamsel {

// One stream's detector state over the shared Silero detector, stepped one frame at a time. After 64
// quiet frames in a row the state starts afresh, so a long silence never leaves the detector's memory
// of old speech behind. Thread-safe: steps run one at a time.
class VadStateBox {
public:
    static constexpr int resetAfterLowWindows = 64;

    explicit VadStateBox(std::shared_ptr<sonqua::VadManager> manager);

    // The speech probability of one frame of 4096 samples. Throws the detector's errors, leaving the
    // state as it was.
    float probability(const std::vector<float>& samples);

    int lowWindows() const;

private:
    const std::shared_ptr<sonqua::VadManager> manager_;
    mutable std::mutex mutex_;
    sonqua::VadStreamState state_;
    int lowWindows_ = 0;
};

} // namespace tamsel
