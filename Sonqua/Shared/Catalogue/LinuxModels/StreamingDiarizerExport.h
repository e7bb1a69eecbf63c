#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelManifest.h"

namespace sonqua {

// The graph contract the streaming Sortformer export and the Nemotron 3 export share: "chunk" f32
// [1, mel frames, 128], "chunk_lengths" int64 [1], "spkcache" and "fifo" f32 [1, frames, 512] with their
// int64 lengths, to "spkcache_fifo_chunk_preds" f32 [1, speaker cache + FIFO + chunk encoder frames,
// speakers] (probabilities every 80 ms), "chunk_pre_encode_embs" f32 [1, chunk encoder frames, 512] and
// "chunk_pre_encode_lengths" int64 [1]. The diarizers' bundles count lengths in int32 and name the
// outputs their own way; the mapping casts and renames at the graph's edge.
struct StreamingDiarizerExport {
    StreamingDiarizerExport() = delete;

    static constexpr std::size_t melFeatures = 128;
    static constexpr std::size_t embeddingWidth = 512;

    // The graph's ports.
    static constexpr std::string_view chunkInput = "chunk";
    static constexpr std::string_view chunkLengthInput = "chunk_lengths";
    static constexpr std::string_view spkcacheInput = "spkcache";
    static constexpr std::string_view spkcacheLengthInput = "spkcache_lengths";
    static constexpr std::string_view fifoInput = "fifo";
    static constexpr std::string_view fifoLengthInput = "fifo_lengths";
    static constexpr std::string_view predictionsOutput = "spkcache_fifo_chunk_preds";
    static constexpr std::string_view embeddingsOutput = "chunk_pre_encode_embs";
    static constexpr std::string_view embeddingLengthOutput = "chunk_pre_encode_lengths";

    // The arrays one bundle is written for, in frames (mel frames for the chunk).
    struct Geometry {
        std::size_t chunkMelFrames;
        std::size_t spkcacheFrames;
        std::size_t fifoFrames;
        std::size_t speakers;
    };
    // The bundle's names for the three outputs.
    struct OutputNames {
        std::string_view predictions;
        std::string_view embeddings;
        // Empty when the bundle does not read the length.
        std::string_view embeddingLength;
    };

    // A bundle over the graph `graphFile` of `graphBytes`, its six inputs under the graph's names with
    // int32 lengths, its outputs under `names`; the predictions and embeddings leave their frame count
    // free. The description carries no metadata: the caller adds it.
    static platform::ModelManifest manifest(std::string_view graphFile, std::uint64_t graphBytes,
                                            const Geometry& geometry, const OutputNames& names);
};

} // namespace sonqua
