#pragma once

#include <cstdint>
#include <span>
#include <stop_token>
#include <string_view>

#include "Sonqua/TTS/Kokoro/KokoroAneSynthesisResult.h"

namespace platform {
class Model;
}

namespace sonqua {

// The whole acoustic model in one prediction, in place of the seven stages, for a bundle that runs
// Kokoro's single graph (ids int32 [1, T], the voice's 256-value style row, the speed, to 24 kHz
// samples). The result has the chain's form, but for what the graph does not report: it gives no
// durations (`predictedDurations` is empty, `acousticFrames` is counted from the samples, 600 a frame)
// and no stage timings. Keeps no state; concurrent calls are fine.
class KokoroSingleGraphSynthesizer {
public:
    KokoroSingleGraphSynthesizer() = delete;

    // The stage its errors name.
    static constexpr std::string_view stageName = "singleGraph";
    // The graph's work and memory grow as 1 / speed (a speed near 0 asks for more frames than any
    // memory holds), so slower speeds are refused before it runs.
    static constexpr float slowestSpeed = 0.5f;

    // `inputIds` with their boundary ids, at most 512; `styleS` and `styleTimbre` of 128 values each,
    // fed as the one row they split (timbre first). Throws KokoroAneError: invalidVoicePack and
    // phonemeSequenceTooLong (the ids beyond 512, counted without the two boundary ids) and
    // inputProcessingFailed (a speed below `slowestSpeed` or not a number) before the graph runs;
    // predictionFailed, unexpectedOutputShape (a waveform not [1, samples]) and acousticFramesExceedCap
    // after it; platform::CancellationError when `stop` is requested before it runs.
    static KokoroAneSynthesisResult synthesize(std::span<const std::int32_t> inputIds,
                                               std::span<const float> styleS,
                                               std::span<const float> styleTimbre, float speed,
                                               const platform::Model& model, std::stop_token stop = {});
};

} // namespace sonqua
