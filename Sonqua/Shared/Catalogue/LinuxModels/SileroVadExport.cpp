#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"

#include <string>
#include <utility>
#include <vector>

#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;

// The detector's interface: 64 samples of context and a window of 4096, the two recurrent vectors apart.
platform::ModelDescription windowInterface() {
    constexpr std::size_t window = 4096;
    platform::ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, "audio_input",
                                 platform::MultiArrayDataType::float32,
                                 {1, SileroVadExport::contextSamples + window});
    platform::describeMultiArray(description.inputDescriptionsByName, "hidden_state",
                                 platform::MultiArrayDataType::float32, {1, SileroVadExport::stateWidth});
    platform::describeMultiArray(description.inputDescriptionsByName, "cell_state",
                                 platform::MultiArrayDataType::float32, {1, SileroVadExport::stateWidth});
    platform::describeMultiArray(description.outputDescriptionsByName, "vad_output",
                                 platform::MultiArrayDataType::float32, {1, 1});
    platform::describeMultiArray(description.outputDescriptionsByName, "new_hidden_state",
                                 platform::MultiArrayDataType::float32, {1, SileroVadExport::stateWidth});
    platform::describeMultiArray(description.outputDescriptionsByName, "new_cell_state",
                                 platform::MultiArrayDataType::float32, {1, SileroVadExport::stateWidth});
    description.metadata.author = "Silero Team";
    description.metadata.license = "MIT";
    description.metadata.shortDescription = "Silero VAD v5, eight 512-sample steps per 4096-sample window";
    return description;
}

} // namespace

LinuxModelEntry SileroVadExport::entry() {
    return LinuxModelEntry{
        .repo = Repo::vad,
        .repository = repository,
        // To be confirmed: the hub refused this repository's listing where the entry was written, so its
        // commit is not pinned yet and its main branch is fetched.
        .revision = "main",
        .licence = "MIT",
        .credit = "Silero VAD by the Silero Team",
        // To be confirmed: the graph's path and size in the repository (the model card's fp32 export).
        .files = {{.remotePath = "onnx/model.onnx",
                   .localPath = "silero-vad-unified-256ms-v6.2.1.mlmodelc/silero_vad.onnx",
                   .bytes = -1}},
        .bundles = {{.name = ModelNames::VAD::sileroVadFile,
                     .graphFile = graphFile,
                     .describe = &bundleManifest}},
    };
}

platform::ModelManifest SileroVadExport::bundleManifest(std::uint64_t graphBytes) {
    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // A small recurrent network: more threads would cost more in hand-overs than they save.
    mapping.threads = 1;
    mapping.constants[std::string(sampleRateInput)] = {platform::onnx::ElementType::int64, {}, {sampleRate}};
    return platform::ModelManifest::forOnnxGraph(windowInterface(), std::move(mapping), backendName);
}

platform::ModelDescription SileroVadExport::stepInterface() {
    platform::ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, audioInput,
                                 platform::MultiArrayDataType::float32, {1, contextSamples + stepSamples});
    platform::describeMultiArray(description.inputDescriptionsByName, stateInput,
                                 platform::MultiArrayDataType::float32, {2, 1, stateWidth});
    platform::describeMultiArray(description.outputDescriptionsByName, probabilityOutput,
                                 platform::MultiArrayDataType::float32, {1, 1});
    platform::describeMultiArray(description.outputDescriptionsByName, stateOutput,
                                 platform::MultiArrayDataType::float32, {2, 1, stateWidth});
    return description;
}

} // namespace sonqua
