#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"

namespace sonqua {

// The Silero VAD network (v5) as its ONNX export runs: one step takes 512 new samples after the 64 before
// them, the recurrent state as one [2, 1, 128] array (hidden, then cell) and the sample rate, and gives the
// step's speech probability and the next state. The detector's bundle keeps the 4096-sample interface the
// segmentation is built on; the back end named here runs the graph eight steps per window underneath.
struct SileroVadExport {
    SileroVadExport() = delete;

    static constexpr std::string_view repository = "onnx-community/silero-vad";
    // The back end that runs the 4096-sample bundle over the graph.
    static constexpr std::string_view backendName = "silero-vad-512";
    // The graph's file inside the bundle.
    static constexpr std::string_view graphFile = "silero_vad.onnx";

    static constexpr std::size_t stepSamples = 512;
    static constexpr std::size_t contextSamples = 64;
    static constexpr std::size_t stateWidth = 128;
    static constexpr std::int64_t sampleRate = 16000;

    // The graph's ports.
    static constexpr std::string_view audioInput = "input";
    static constexpr std::string_view stateInput = "state";
    static constexpr std::string_view sampleRateInput = "sr";
    static constexpr std::string_view probabilityOutput = "output";
    static constexpr std::string_view stateOutput = "stateN";

    // The `vad` repository of the Linux model set.
    static LinuxModelEntry entry();
    // The detector's bundle over a graph of `graphBytes`.
    static platform::ModelManifest bundleManifest(std::uint64_t graphBytes);
    // One step of the graph, as the back end underneath runs it.
    static platform::ModelDescription stepInterface();
};

} // namespace sonqua
