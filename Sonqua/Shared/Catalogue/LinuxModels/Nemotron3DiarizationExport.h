#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"

namespace sonqua {

// The Nemotron 3 end-to-end diarizer (8 speakers) as its ONNX export ships it, on the streaming contract
// of StreamingDiarizerExport: its speaker probabilities come every 80 ms only, where the diarizer also
// reads them every 10 ms. The meeting diarizer's bundle (the offline preset's "monolithic/v2/
// Nemotron3Diarizer_offline.mlmodelc") therefore runs on the back end named here, which runs the graph
// and gives each 80 ms row to its eight 10 ms frames. The learned silence embedding is a file of the
// repository; the split graph's projection has no export.
struct Nemotron3DiarizationExport {
    Nemotron3DiarizationExport() = delete;

    static constexpr std::string_view repository = "christopherthompson81/nemotron3_diarization_onnx";
    // The back end that adds the 10 ms predictions to the graph's.
    static constexpr std::string_view backendName = "nemotron3-80ms";
    // The graph's file inside the bundle.
    static constexpr std::string_view graphFile = "nemotron3_diarization.onnx";
    // The bundle the meeting diarizer loads, below the repository's cache folder.
    static constexpr std::string_view offlineBundle = "monolithic/v2/Nemotron3Diarizer_offline.mlmodelc";

    // The offline preset's arrays (chunk 340 + 40 encoder frames, FIFO 40, speaker cache 264), fixed where
    // the preset is, and how many 10 ms frames each 80 ms prediction stands for.
    static constexpr std::size_t speakers = 8;
    static constexpr std::size_t chunkEncoderFrames = 380;
    static constexpr std::size_t subsampling = 8;
    static constexpr std::size_t fifoFrames = 40;
    static constexpr std::size_t spkcacheFrames = 264;
    static constexpr std::size_t upsampling = 8;
    static constexpr std::size_t totalFrames = spkcacheFrames + fifoFrames + chunkEncoderFrames;

    // The `nemotron3Diarization` repository of the Linux model set.
    static LinuxModelEntry entry();
    // The offline bundle over a graph of `graphBytes`: the diarizer's interface, "speaker_preds" [1, 684, 8],
    // "speaker_preds_10ms" [1, 5472, 8] and "chunk_pre_encode_embs" [1, 380, 512] out.
    static platform::ModelManifest bundleManifest(std::uint64_t graphBytes);
    // What the graph itself gives under the bundle's names: the bundle's interface without the 10 ms
    // predictions.
    static platform::ModelDescription graphInterface();
};

} // namespace sonqua
