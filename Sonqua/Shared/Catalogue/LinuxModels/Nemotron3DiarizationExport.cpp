/*
 * Describes the Nemotron 3 diarizer's bundle in two layers. graphManifest() takes the shared
 * streaming manifest, fixes its output shapes to the offline preset and replaces the credit.
 * bundleManifest() adds the 10 ms output and the back end that supplies it, while graphInterface()
 * returns the first layer's description alone, so the two differ in what the back end adds.
 * entry() ties the bundle to its downloads.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/Nemotron3DiarizationExport.h"

#include <string>

#include "Sonqua/Shared/Catalogue/LinuxModels/StreamingDiarizerExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Diarizers.h"

namespace sonqua {

namespace {

using Nemotron = Nemotron3DiarizationExport;

// The sizes derive from the header: 380 encoder frames * 8 = 3040 mel frames in a chunk, and 264 +
// 40 + 380 = 684 rows of speaker probabilities.
platform::ModelManifest graphManifest(std::uint64_t graphBytes) {
    platform::ModelManifest manifest = StreamingDiarizerExport::manifest(
        Nemotron::graphFile, graphBytes,
        {.chunkMelFrames = Nemotron::chunkEncoderFrames * Nemotron::subsampling,
         .spkcacheFrames = Nemotron::spkcacheFrames,
         .fifoFrames = Nemotron::fifoFrames,
         .speakers = Nemotron::speakers},
        {.predictions = "speaker_preds", .embeddings = "chunk_pre_encode_embs", .embeddingLength = ""});
    auto& outputs = manifest.description.outputDescriptionsByName;
    // at() throws if the shared manifest did not create an output of this name, so the names
    // passed above and the ones used here must stay the same.
    outputs.at("speaker_preds").multiArrayConstraint->shape = {1, Nemotron::totalFrames, Nemotron::speakers};
    outputs.at("chunk_pre_encode_embs").multiArrayConstraint->shape = {
        1, Nemotron::chunkEncoderFrames, StreamingDiarizerExport::embeddingWidth};
    auto& metadata = manifest.description.metadata;
    metadata.author = "NVIDIA (ONNX export by christopherthompson81)";
    metadata.shortDescription = "Nemotron 3 diarization, 8 speakers: activity every 80 ms";
    return manifest;
}

} // namespace

LinuxModelEntry Nemotron3DiarizationExport::entry() {
    // Static, because the entry's local path is a view into this text and has to outlive the call.
    static const std::string graph = std::string(offlineBundle) + "/" + std::string(graphFile);
    return LinuxModelEntry{
        .repo = Repo::nemotron3Diarization,
        .repository = repository,
        // To be confirmed: the hub refused this repository where the entry was written, so its commit, its
        // licence, its files' paths and sizes were not read; the main branch is fetched, and the paths are
        // those of the Sortformer export it is said to follow.
        .revision = "main",
        .licence = "licence not yet read",
        .credit = "Nemotron 3 Diarization by NVIDIA, ONNX export by christopherthompson81",
        .files = {{.remotePath = "model.onnx", .localPath = graph, .bytes = -1},
                  {.remotePath = ModelNames::Nemotron3::silenceEmbeddingFile,
                   .localPath = ModelNames::Nemotron3::silenceEmbeddingFile,
                   .bytes = 4 * 512}},
        .bundles = {{.name = offlineBundle, .graphFile = graphFile, .describe = &bundleManifest}},
        .conversions = {},
        .variants = {offlineBundle},
        .withoutExport = {ModelNames::Nemotron3::preEncodeProjectionFile},
    };
}

// Naming the back end belongs with the extra output: the graph itself has no "speaker_preds_10ms",
// and the named back end produces it by repeating rows.
platform::ModelManifest Nemotron3DiarizationExport::bundleManifest(std::uint64_t graphBytes) {
    platform::ModelManifest manifest = graphManifest(graphBytes);
    manifest.backend = std::string(backendName);
    // Starts from a copy of the 80 ms output, so whatever is not overwritten below carries over.
    // The new length is 684 * 8 = 5472 rows; row 2 of the 80 ms output stands for rows 16 to 23
    // here.
    platform::FeatureDescription fine = manifest.description.outputDescriptionsByName.at("speaker_preds");
    fine.name = "speaker_preds_10ms";
    fine.multiArrayConstraint->shape = {1, totalFrames * upsampling, speakers};
    manifest.description.outputDescriptionsByName.insert_or_assign(fine.name, fine);
    return manifest;
}

platform::ModelDescription Nemotron3DiarizationExport::graphInterface() {
    // The size only goes into the manifest, of which just the description is kept, so 0 serves as
    // a placeholder.
    return graphManifest(0).description;
}

} // namespace sonqua
