#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"

namespace sonqua {

// The powerset speaker segmentation network (pyannote segmentation 3.0) as its ONNX export ships it: 16 kHz
// windows "input_values" f32 [windows, 1, samples] to "logits" f32 [windows, frames, 7], log-probabilities
// of no speaker, each of three local speakers alone and each pair (589 frames per 10 s window). The
// chunked and the offline diarizers read the same network under their own port names, so the graph is
// fetched into each diarizer's bundle and both map "audio" and "segments" onto it. The speaker-embedding
// networks those diarizers also load have no public export with their interface: the entry names them
// as made by no export.
struct PyannoteSegmentationExport {
    PyannoteSegmentationExport() = delete;

    static constexpr std::string_view repository = "onnx-community/pyannote-segmentation-3.0";
    static constexpr std::string_view revision = "733a93b6473d019a773298e08cefa686894b1854";
    static constexpr std::string_view remoteGraph = "onnx/model.onnx";
    static constexpr std::int64_t graphBytes = 5986908;
    // The graph's file inside each bundle.
    static constexpr std::string_view graphFile = "segmentation-3.0.onnx";

    // The graph's ports.
    static constexpr std::string_view audioInput = "input_values";
    static constexpr std::string_view logitsOutput = "logits";

    static constexpr std::size_t windowSamples = 160000;
    static constexpr std::size_t windowFrames = 589;
    static constexpr std::size_t classes = 7;

    // The `diarizer` repository of the Linux model set.
    static LinuxModelEntry entry();
    // The chunked diarizer's "pyannote_segmentation.mlmodelc": one window, "audio" [1, 1, 160000] to
    // "segments" [1, 589, 7].
    static platform::ModelManifest chunkedManifest(std::uint64_t graphBytes);
    // The offline diarizer's "Segmentation.mlmodelc": a batch of windows, "audio" [?, 1, 160000] to
    // "segments" [?, 589, 7].
    static platform::ModelManifest offlineManifest(std::uint64_t graphBytes);
};

} // namespace sonqua
