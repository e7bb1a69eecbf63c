/*
 * Builds the processor choice for the stages from a preset or from the assumed system version, and
 * reads one stage's choice back. The two helpers fill the struct by position, so their lists must
 * follow the order of its fields. The version is process-wide state: setting it affects later
 * calls of defaultUnits, not values already built.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneComputeUnits.h"

#include <atomic>

namespace sonqua {

namespace {

using Units = platform::ComputeUnits;

KokoroAneComputeUnits uniform(Units units) {
    return {units, units, units, units, units, units, units};
}

// Tail stages (noise and tail) on another processor, the rest on the Neural Engine.
KokoroAneComputeUnits aneWithTail(Units tail) {
    const Units ane = Units::cpuAndNeuralEngine;
    // The fifth and seventh places are noise and tail; the vocoder between them stays on the
    // Neural Engine.
    return {ane, ane, ane, ane, tail, ane, tail};
}

// Atomic, so one thread may read the version while another sets it without a data race.
std::atomic<int> assumedMajor{26};
std::atomic<int> assumedMinor{6};

} // namespace

KokoroAneComputeUnits::OperatingSystemVersion KokoroAneComputeUnits::operatingSystemVersion() {
    return {assumedMajor.load(), assumedMinor.load()};
}

void KokoroAneComputeUnits::setOperatingSystemVersion(OperatingSystemVersion version) {
    assumedMajor = version.major;
    assumedMinor = version.minor;
}

KokoroAneComputeUnits KokoroAneComputeUnits::allAne() {
    return uniform(platform::ComputeUnits::cpuAndNeuralEngine);
}
KokoroAneComputeUnits KokoroAneComputeUnits::cpuAndGpu() {
    return uniform(platform::ComputeUnits::cpuAndGPU);
}
KokoroAneComputeUnits KokoroAneComputeUnits::cpuOnly() {
    return uniform(platform::ComputeUnits::cpuOnly);
}
KokoroAneComputeUnits KokoroAneComputeUnits::aneTailGpu() {
    return aneWithTail(platform::ComputeUnits::cpuAndGPU);
}
KokoroAneComputeUnits KokoroAneComputeUnits::aneTailCpu() {
    return aneWithTail(platform::ComputeUnits::cpuOnly);
}

KokoroAneComputeUnits KokoroAneComputeUnits::defaultUnits() {
    // Only the major number counts: 26.9 still gives aneTailGpu, 27.0 gives aneTailCpu.
    return operatingSystemVersion().major >= 27 ? aneTailCpu() : aneTailGpu();
}

KokoroAneComputeUnits KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset preset) {
    switch (preset.value()) {
    case TtsComputeUnitPreset::defaultPreset:
        return defaultUnits();
    case TtsComputeUnitPreset::allAne:
        return allAne();
    case TtsComputeUnitPreset::cpuAndGpu:
        return cpuAndGpu();
    case TtsComputeUnitPreset::cpuOnly:
        return cpuOnly();
    case TtsComputeUnitPreset::aneTailGpu:
        return aneTailGpu();
    }
    // Reached only by a value that none of the cases lists.
    return defaultUnits();
}

platform::ComputeUnits KokoroAneComputeUnits::forStage(KokoroAneStage stage) const {
    switch (stage.value()) {
    case KokoroAneStage::albert:
        return albert;
    case KokoroAneStage::postAlbert:
        return postAlbert;
    case KokoroAneStage::alignment:
        return alignment;
    case KokoroAneStage::prosody:
        return prosody;
    case KokoroAneStage::noise:
        return noise;
    case KokoroAneStage::vocoder:
        return vocoder;
    case KokoroAneStage::tail:
        return tail;
    }
    // A stage that none of the cases lists gets the first stage's units, so a new stage needs its
    // own case above.
    return albert;
}

} // namespace sonqua
