#pragma once

#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Sortformer.h"

namespace sonqua {

// The streaming Sortformer diarizer, 4 speakers, v2 weights (NVIDIA's diar_streaming_sortformer_4spk-v2),
// as its ONNX export ships it: one graph whose chunk, speaker-cache and FIFO lengths are free, so one file
// serves each v2 variant's geometry. Each variant's bundle gets its own copy of the graph (only the
// variant asked for is fetched) under a description of that variant's arrays and geometry; the v2.1
// variants are other weights, which no export stands in for.
struct SortformerStreamingExport {
    SortformerStreamingExport() = delete;

    static constexpr std::string_view repository = "Recogment/sortformer-4spk-v2-onnx";
    // The graph's file inside each bundle.
    static constexpr std::string_view graphFile = "sortformer-4spk-v2.onnx";

    // The `sortformer` repository of the Linux model set.
    static LinuxModelEntry entry();
    // The bundle of `variant` (a v2 one) over a graph of `graphBytes`: the package's input names with int32
    // lengths, "speaker_preds", "chunk_pre_encoder_embs" and "chunk_pre_encoder_lengths" out, and the
    // variant's geometry as the embedded configuration.
    static platform::ModelManifest bundleManifest(ModelNames::Sortformer::Variant variant,
                                                  std::uint64_t graphBytes);
};

} // namespace sonqua
