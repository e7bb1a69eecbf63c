#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

#include "Sonqua/TTS/Kokoro/KokoroAneStageModels.h"
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesisResult.h"

namespace sonqua {

// The stage chain: one sequence of phoneme token ids and one voice style through the seven stage models
// to 24 kHz samples. Each stage's outputs are copied into fresh dense arrays of the precision the next
// stage takes. Keeps no state; concurrent calls are fine. Predictions and array work run on the caller's
// thread; `models` is only asked for each stage's model.
class KokoroAneSynthesizer {
public:
    KokoroAneSynthesizer() = delete;

    // `inputIds` with their boundary ids; `styleS` and `styleTimbre` of 128 values each. Throws
    // KokoroAneError (invalidVoicePack before any model runs, modelNotLoaded, acousticFramesExceedCap,
    // predictionFailed, unexpectedOutputShape, nonFiniteModelOutput), platform::CancellationError when
    // `stop` is requested between stages, and the runtime's errors of making arrays.
    static KokoroAneSynthesisResult synthesize(std::span<const std::int32_t> inputIds,
                                               std::span<const float> styleS,
                                               std::span<const float> styleTimbre, float speed,
                                               const KokoroAneStageModels& models, std::stop_token stop = {});

    // Each value rounded half away from zero, then at least 1 and at most 2000 frames. Throws
    // nonFiniteModelOutput for a NaN or infinite value.
    static std::vector<std::int32_t> predictedDurations(std::span<const float> values);
};

} // namespace sonqua
