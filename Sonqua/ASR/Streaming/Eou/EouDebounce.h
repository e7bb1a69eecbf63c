#pragma once

#include <cstdint>
#include <optional>

namespace sonqua {

// Turns the model's end-of-utterance token into a confirmed end of utterance: one is pending from
// the first window that stops at the token without emitting anything, stays pending over token-free
// windows, is cancelled by the next window with tokens, and is confirmed once the audio since it
// began reaches the debounce. At most one confirmation between resets.
class EouDebounce {
public:
    // One decoded window. `totalSamples` is the stream's sample clock after the window. Returns the
    // confirmation time in ms (totalSamples at 16 kHz) when this window confirms.
    std::optional<std::int64_t> update(bool windowHadTokens, bool stoppedAtEou, std::int64_t totalSamples,
                                       std::int64_t debounceMs);
    void reset();

    bool eouDetected() const { return eouDetected_; }
    const std::optional<std::int64_t>& firstDetectedAt() const { return firstDetectedAt_; }

private:
    std::optional<std::int64_t> firstDetectedAt_;
    bool eouDetected_ = false;
};

} // namespace sonqua
