#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"

#include <string>
#include <utility>
#include <vector>

#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;

void putFloats(std::map<std::string, FeatureDescription>& table, std::string_view name,
               std::vector<std::size_t> shape) {
    FeatureDescription feature;
    feature.name = std::string(name);
    feature.type = platform::FeatureType::multiArray;
    feature.multiArrayConstraint =
        platform::MultiArrayConstraint{std::move(shape), MultiArrayDataType::float32, {}};
    table.insert_or_assign(std::string(name), std::move(feature));
}

// The detector's interface: 64 samples of context and a window of 4096, the two recurrent vectors apart.
platform::ModelDescription windowInterface() {
    constexpr std::size_t window = 4096;
    platform::ModelDescription description;
    putFloats(description.inputDescriptionsByName, "audio_input",
              {1, SileroVadExport::contextSamples + window});
    putFloats(description.inputDescriptionsByName, "hidden_state", {1, SileroVadExport::stateWidth});
    putFloats(description.inputDescriptionsByName, "cell_state", {1, SileroVadExport::stateWidth});
    putFloats(description.outputDescriptionsByName, "vad_output", {1, 1});
    putFloats(description.outputDescriptionsByName, "new_hidden_state", {1, SileroVadExport::stateWidth});
    putFloats(description.outputDescriptionsByName, "new_cell_state", {1, SileroVadExport::stateWidth});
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
    platform::ModelManifest manifest;
    manifest.backend = std::string(backendName);
    manifest.description = windowInterface();
    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // A small recurrent network: more threads would cost more in hand-overs than they save.
    mapping.threads = 1;
    mapping.constants[std::string(sampleRateInput)] = {platform::onnx::ElementType::int64, {}, {sampleRate}};
    manifest.onnx = std::move(mapping);
    return manifest;
}

platform::ModelDescription SileroVadExport::stepInterface() {
    platform::ModelDescription description;
    putFloats(description.inputDescriptionsByName, audioInput, {1, contextSamples + stepSamples});
    putFloats(description.inputDescriptionsByName, stateInput, {2, 1, stateWidth});
    putFloats(description.outputDescriptionsByName, probabilityOutput, {1, 1});
    putFloats(description.outputDescriptionsByName, stateOutput, {2, 1, stateWidth});
    return description;
}

} // namespace sonqua
