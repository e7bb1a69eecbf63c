/*
 * Builds the catalogue entry for the diarizer's v2 weights and the manifest of each of its
 * bundles. entry() takes its names from a string table made on first use, lists one graph copy per
 * exported variant and gives each bundle a function that leads back to bundleManifest once the
 * graph's size is known. bundleManifest turns the variant's default configuration into array
 * sizes, lets StreamingDiarizerExport::manifest describe the arrays and port names, then adds the
 * metadata which that function leaves out.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/SortformerStreamingExport.h"

#include <array>
#include <string>

#include "Sonqua/Shared/Catalogue/LinuxModels/StreamingDiarizerExport.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

namespace {

using ModelNames::Sortformer::Variant;

// The variants the v2 weights run, and those of other weights.
constexpr std::array<Variant, 3> exportedVariants{Variant::fastV2, Variant::balancedV2,
                                                  Variant::highContextV2};
// These have no graph here, so they reach the entry only by name, in `withoutExport`.
constexpr std::array<Variant, 4> otherWeights{Variant::fastV2_1, Variant::balancedV2_1,
                                              Variant::highContextV2_1, Variant::efficientV2_1};

// The variant is a template argument because a bundle's `describe` is a plain function pointer
// that receives only the graph's size and cannot capture anything.
template <Variant::Case variant> platform::ModelManifest describeVariant(std::uint64_t graphBytes) {
    return SortformerStreamingExport::bundleManifest(variant, graphBytes);
}

// The bundle names and the graph paths inside them outlive every entry made.
struct VariantPaths {
    // Both arrays run parallel to `exportedVariants`: index i is the same variant in all three.
    std::array<std::string, exportedVariants.size()> bundles;
    std::array<std::string, exportedVariants.size()> graphs;
    std::array<std::string, otherWeights.size()> unexported;
};

const VariantPaths& variantPaths() {
    // The lambda runs once, at the first call, and C++ makes concurrent first callers wait for it.
    // Later calls return the same strings.
    static const VariantPaths paths = [] {
        VariantPaths made;
        for (std::size_t i = 0; i < exportedVariants.size(); ++i) {
            made.bundles[i] = exportedVariants[i].fileName();
            // The bundle's name becomes the folder, so a bundle named "b" gives
            // "b/sortformer-4spk-v2.onnx".
            made.graphs[i] = made.bundles[i] + "/" + std::string(SortformerStreamingExport::graphFile);
        }
        for (std::size_t i = 0; i < otherWeights.size(); ++i) {
            made.unexported[i] = otherWeights[i].fileName();
        }
        return made;
    }();
    return paths;
}

} // namespace

LinuxModelEntry SortformerStreamingExport::entry() {
    const VariantPaths& paths = variantPaths();
    LinuxModelEntry entry{
        .repo = Repo::sortformer,
        .repository = repository,
        // To be confirmed: the hub refused this repository where the entry was written, so its commit is
        // not pinned, its main branch is fetched, and the graph's path and size are those its model card
        // is said to give.
        .revision = "main",
        .licence = "CC-BY-4.0",
        .credit = "Streaming Sortformer 4spk v2 by NVIDIA, ONNX export by Recogment",
    };
    // The remote path is the same each time and only the local path changes, which gives every
    // bundle a graph of its own.
    for (std::size_t i = 0; i < exportedVariants.size(); ++i) {
        entry.files.push_back({.remotePath = "model.onnx", .localPath = paths.graphs[i], .bytes = -1});
    }
    // The indices are written by hand and must follow the order of `exportedVariants`. Reordering
    // that array without these lines would pair one variant's name with another's geometry.
    entry.bundles = {
        {.name = paths.bundles[0], .graphFile = graphFile, .describe = &describeVariant<Variant::fastV2>},
        {.name = paths.bundles[1], .graphFile = graphFile, .describe = &describeVariant<Variant::balancedV2>},
        {.name = paths.bundles[2],
         .graphFile = graphFile,
         .describe = &describeVariant<Variant::highContextV2>}};
    entry.withoutExport.assign(paths.unexported.begin(), paths.unexported.end());
    return entry;
}

platform::ModelManifest SortformerStreamingExport::bundleManifest(Variant variant, std::uint64_t graphBytes) {
    const SortformerConfig config = variant.defaultConfiguration();
    // The configuration counts in int and Geometry in std::size_t, which braces would not convert
    // implicitly. A negative count would wrap to a huge size, so the configuration must hold none.
    const auto frames = [](int count) { return static_cast<std::size_t>(count); };
    platform::ModelManifest manifest =
        StreamingDiarizerExport::manifest(graphFile, graphBytes,
                                          {.chunkMelFrames = frames(config.chunkMelFrames()),
                                           .spkcacheFrames = frames(config.spkcacheLen),
                                           .fifoFrames = frames(config.fifoLen),
                                           .speakers = frames(config.numSpeakers)},
                                          {.predictions = "speaker_preds",
                                           .embeddings = "chunk_pre_encoder_embs",
                                           .embeddingLength = "chunk_pre_encoder_lengths"});
    // This is a reference, so the assignments below change the manifest that is returned.
    auto& metadata = manifest.description.metadata;
    metadata.author = "NVIDIA (ONNX export by Recogment)";
    metadata.license = "CC-BY-4.0";
    metadata.shortDescription = "Streaming Sortformer 4spk v2: speaker activity every 80 ms";
    // The graph runs any geometry; the bundle is written for its variant's arrays.
    metadata.creatorDefined = {{"chunk_len", std::to_string(config.chunkLen)},
                               {"chunk_left_context", std::to_string(config.chunkLeftContext)},
                               {"chunk_right_context", std::to_string(config.chunkRightContext)},
                               {"fifo_len", std::to_string(config.fifoLen)},
                               {"spkcache_len", std::to_string(config.spkcacheLen)}};
    return manifest;
}

} // namespace sonqua
