/*
 * Carries the detector's state from each frame to the next, and swaps it for a fresh one after a
 * long quiet run.
 */
#include "Core/Transcription/Meeting/VadStateBox.h"

#include <utility>

#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Audio/VadSegmentationConfig.h"

namespace tamsel {

VadStateBox::VadStateBox(std::shared_ptr<sonqua::VadManager> manager)
    : manager_(std::move(manager)), state_(sonqua::VadManager::makeStreamState()) {}

float VadStateBox::probability(const std::vector<float>& samples) {
    // Held across the detector's call, as each step needs the state the one before it left.
    std::lock_guard lock(mutex_);
    // The speech start and end events are not used: the segmenter judges the probabilities itself.
    auto result = manager_->processStreamingChunk(samples, state_,
                                                  sonqua::VadSegmentationConfig::defaultConfig(), false, 1);
    state_ = std::move(result.state);
    if (result.probability < 0.5f) {
        // 64 frames of 4096 samples are about 16.4 s at 16 kHz. Counting then restarts, so a
        // longer silence resets the state again.
        if (++lowWindows_ >= resetAfterLowWindows) {
            state_ = sonqua::VadManager::makeStreamState();
            lowWindows_ = 0;
        }
    } else {
        lowWindows_ = 0;
    }
    return result.probability;
}

int VadStateBox::lowWindows() const {
    std::lock_guard lock(mutex_);
    return lowWindows_;
}

} // namespace tamsel
