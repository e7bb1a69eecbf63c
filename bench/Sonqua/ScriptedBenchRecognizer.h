#pragma once

// The recognizer the ASR benchmarks run: `ultra` over zero-cost scripted models that only count
// their calls, and speech for it.

#include <cstddef>
#include <cstdint>

#include "Sonqua/ASR/Manager/AsrManager.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace sonqua {

// One 15-second window of 16 kHz audio, the recognizer's unit of work.
inline constexpr std::size_t windowSamples = 240000;

inline tamsel::testing::ScriptedTdtModels::Options benchTdtOptions() {
    auto options = tamsel::testing::scriptedTdtOptions(AsrModelVersion::ultra);
    options.recordsCalls = false;
    return options;
}

struct ScriptedBenchRecognizer {
    tamsel::testing::ScriptedTdtModels models{benchTdtOptions()};
    AsrManager manager{ASRConfig(), tamsel::testing::asrModels(
                                        models, AsrModelVersion::ultra,
                                        {{1, "\u2581a"}, {2, "b"}, {3, "\u2581c"}, {4, "d"}, {5, "."}})};
};

// Speech at about four pieces a second: a token on every fourth frame, some lasting two.
inline tamsel::testing::ScriptedTdtSignal scriptedSpeech(std::size_t samples) {
    tamsel::testing::ScriptedTdtSignal signal(samples);
    const auto frames =
        static_cast<std::int64_t>(samples / tamsel::testing::ScriptedTdtSignal::samplesPerFrame);
    for (std::int64_t frame = 1; frame < frames; frame += 4)
        signal.token(frame, 1 + static_cast<int>(frame % 5), frame % 8 == 1 ? 2 : 1, 0.9f);
    return signal;
}

} // namespace sonqua
