#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

class StyleTTS2ModelStore;

// One chunk of StyleTTS2 token ids and a reference mel to 24 kHz mono samples through the engine's eight
// stages, one after another, with the arithmetic between them: style blending, duration rounding, the
// token-to-frame alignment, the one-frame shift and the tail trim. Keeps no state of its own and asks
// the store for each stage's model, so calls may overlap. Every count the arithmetic relies on is
// checked against what a stage returned before it is used.
class StyleTTS2Synthesizer {
public:
    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    // `referenceMel` holds 80 × `referenceMelFrames` values, band-major. Throws StyleTTS2Error:
    // inferenceFailed ("text_encoder") for no ids, noBucketAvailable above 256 ids (before any stage),
    // notInitialized for a stage the store lacks, inferenceFailed for a failing stage or a wrong number of
    // outputs, invalidTensorShape for a stage output whose size does not fit the next step.
    std::vector<float> synthesize(std::span<const std::int32_t> tokenIds, std::span<const float> referenceMel,
                                  std::int64_t referenceMelFrames, float alpha, float beta,
                                  std::uint64_t noiseSeed) const;

private:
    AppLogger logger_;
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

} // namespace sonqua
