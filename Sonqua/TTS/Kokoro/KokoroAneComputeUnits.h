#pragma once

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/TTS/Kokoro/KokoroAneStage.h"
#include "Sonqua/TTS/Shared/TtsComputeUnitPreset.h"

namespace sonqua {

// The processors each Kokoro stage runs on. The CPU back ends here run every choice; the choice travels
// in each stage's model configuration.
struct KokoroAneComputeUnits {

    // The operating-system release the Kokoro gates read (the default units, the manager's warning).
    // Linux has none: the release assumed has every capability the gates ask for and none of the known
    // faults, so the default is aneTailGpu and no warning is logged. Tests set others to reach both
    // branches.
    struct OperatingSystemVersion {
        int major = 26;
        int minor = 6;
    };
    static OperatingSystemVersion operatingSystemVersion();
    static void setOperatingSystemVersion(OperatingSystemVersion version);

    platform::ComputeUnits albert = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits postAlbert = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits alignment = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits prosody = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits noise = platform::ComputeUnits::cpuAndGPU;
    platform::ComputeUnits vocoder = platform::ComputeUnits::cpuAndNeuralEngine;
    platform::ComputeUnits tail = platform::ComputeUnits::cpuAndGPU;

    static KokoroAneComputeUnits allAne();
    static KokoroAneComputeUnits cpuAndGpu();
    static KokoroAneComputeUnits cpuOnly();
    static KokoroAneComputeUnits aneTailGpu();
    static KokoroAneComputeUnits aneTailCpu();
    // aneTailCpu from release 27 on, aneTailGpu before; read anew on every call.
    static KokoroAneComputeUnits defaultUnits();
    // `defaultPreset` is defaultUnits(); the others their namesakes.
    static KokoroAneComputeUnits fromPreset(TtsComputeUnitPreset preset);

    platform::ComputeUnits forStage(KokoroAneStage stage) const;

    friend bool operator==(const KokoroAneComputeUnits&, const KokoroAneComputeUnits&) = default;
};

} // namespace sonqua
