/*
 * Describes one segmentation graph as two model bundles that differ only in how many windows they
 * take at once. The entry lists the files to fetch and hands each bundle the function that builds
 * its manifest from the graph's size. Both functions lead to one shared builder, so port names,
 * shapes and thread count stay the same for the two diarizers.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/PyannoteSegmentationExport.h"

#include <string>
#include <utility>
#include <vector>

#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::ModelDescription;
using platform::ModelManifest;

// `batch` 0 leaves the number of windows free.
ModelManifest segmentationManifest(std::uint64_t graphBytes, std::size_t batch) {
    using Segmentation = PyannoteSegmentationExport;
    ModelDescription description;
    constexpr auto f32 = platform::MultiArrayDataType::float32;
    // The second dimension is the single audio channel. At 16 kHz, 160000 samples make the 10 s
    // window.
    platform::describeMultiArray(description.inputDescriptionsByName, "audio", f32,
                                 {batch, 1, Segmentation::windowSamples});
    platform::describeMultiArray(description.outputDescriptionsByName, "segments", f32,
                                 {batch, Segmentation::windowFrames, Segmentation::classes});
    description.metadata.author = "pyannote (ONNX export by onnx-community)";
    description.metadata.license = "MIT";
    // The 17 ms follows from the window: 10 s over 589 frames is about 16.98 ms.
    description.metadata.shortDescription =
        "pyannote segmentation 3.0: powerset log-probabilities of three local speakers every 17 ms";

    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(Segmentation::graphFile), graphBytes};
    // Batches of 10 s windows: a few threads pay, one per core would crowd the recognizer.
    mapping.threads = 2;
    // The keys must equal the port names described above, while the values name the graph's own
    // ports.
    mapping.inputs["audio"] = {std::string(Segmentation::audioInput), std::nullopt};
    mapping.outputs["segments"] = {std::string(Segmentation::logitsOutput), std::nullopt};
    return ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

// Joins a bundle's name and the graph's file name, as in
// "Segmentation.mlmodelc/segmentation-3.0.onnx". The entry's bundles give the same two parts
// separately, so a change to either has to reach both.
std::string graphIn(std::string_view bundle) {
    return std::string(bundle) + "/" + std::string(PyannoteSegmentationExport::graphFile);
}

} // namespace

LinuxModelEntry PyannoteSegmentationExport::entry() {
    // The local paths outlive the entry: they are kept in static strings.
    static const std::string chunkedGraph = graphIn(ModelNames::Diarizer::segmentationFile);
    static const std::string offlineGraph = graphIn(ModelNames::OfflineDiarizer::segmentationFile);
    // The same remote graph is listed twice, once per local path, because each bundle holds its
    // own copy. The order of files and bundles matches: chunked first, then offline.
    return LinuxModelEntry{
        .repo = Repo::diarizer,
        .repository = repository,
        .revision = revision,
        .licence = "MIT",
        .credit = "pyannote segmentation 3.0 by pyannote, ONNX export by onnx-community",
        .files = {{.remotePath = remoteGraph, .localPath = chunkedGraph, .bytes = graphBytes},
                  {.remotePath = remoteGraph, .localPath = offlineGraph, .bytes = graphBytes}},
        .bundles = {{.name = ModelNames::Diarizer::segmentationFile,
                     .graphFile = graphFile,
                     .describe = &chunkedManifest},
                    {.name = ModelNames::OfflineDiarizer::segmentationFile,
                     .graphFile = graphFile,
                     .describe = &offlineManifest}},
        .conversions = {},
        .variants = {"offline"},
        .withoutExport = {ModelNames::Diarizer::embeddingFile, ModelNames::OfflineDiarizer::fbankFile,
                          ModelNames::OfflineDiarizer::embeddingFile,
                          ModelNames::OfflineDiarizer::pldaRhoFile,
                          ModelNames::OfflineDiarizer::pldaParameters},
    };
}

ModelManifest PyannoteSegmentationExport::chunkedManifest(std::uint64_t graphBytes) {
    return segmentationManifest(graphBytes, 1);
}

ModelManifest PyannoteSegmentationExport::offlineManifest(std::uint64_t graphBytes) {
    // The 0 becomes the leading dimension of both ports, so the number of windows going in and
    // coming out is free together.
    return segmentationManifest(graphBytes, 0);
}

} // namespace sonqua
