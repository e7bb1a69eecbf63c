#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Sonqua/Shared/MurrelVariant.h"

namespace sonqua {

class MurrelModelStore;

// One chunk of interspersed Murrel ids to 24 kHz samples: the encoder's prior and log durations at 512
// tokens, a seeded sample of the prior spread over the frames, the waveform model of the smallest frame
// bucket, then the predicted length, 5 ms fades and a clamp to [−1, 1]. Keeps no state; calls may overlap.
class MurrelSynthesizer {
public:
    MurrelSynthesizer(std::shared_ptr<MurrelModelStore> store, MurrelVariant variant);

    // Throws MurrelError inputProcessingFailed for 0 or more than 512 ids, a speed of 0 or not finite, a
    // duration that is not a number and a zero total; durationOverflow above 2048 frames (the total
    // compared before any conversion); notInitialized; predictionFailed for a failing model or an output
    // missing, of another element type or under its stated size.
    std::vector<float> synthesize(std::span<const std::int32_t> tokens, float noiseScale, float speed,
                                  std::uint64_t noiseSeed) const;

private:
    std::shared_ptr<MurrelModelStore> store_;
    MurrelVariant variant_;
};

} // namespace sonqua
