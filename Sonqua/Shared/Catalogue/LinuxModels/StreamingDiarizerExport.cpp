#include "Sonqua/Shared/Catalogue/LinuxModels/StreamingDiarizerExport.h"

#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/Onnx/OnnxBackend.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;

void addStreamingPort(std::map<std::string, FeatureDescription>& table, std::string_view name,
                      MultiArrayDataType type, std::vector<std::size_t> shape) {
    FeatureDescription feature;
    feature.name = std::string(name);
    feature.type = platform::FeatureType::multiArray;
    feature.multiArrayConstraint = platform::MultiArrayConstraint{std::move(shape), type, {}};
    table.insert_or_assign(std::string(name), std::move(feature));
}

} // namespace

platform::ModelManifest StreamingDiarizerExport::manifest(std::string_view graphFile,
                                                          std::uint64_t graphBytes, const Geometry& geometry,
                                                          const OutputNames& names) {
    constexpr auto f32 = MultiArrayDataType::float32;
    constexpr auto i32 = MultiArrayDataType::int32;
    platform::ModelDescription description;
    auto& inputs = description.inputDescriptionsByName;
    addStreamingPort(inputs, chunkInput, f32, {1, geometry.chunkMelFrames, melFeatures});
    addStreamingPort(inputs, chunkLengthInput, i32, {1});
    addStreamingPort(inputs, spkcacheInput, f32, {1, geometry.spkcacheFrames, embeddingWidth});
    addStreamingPort(inputs, spkcacheLengthInput, i32, {1});
    addStreamingPort(inputs, fifoInput, f32, {1, geometry.fifoFrames, embeddingWidth});
    addStreamingPort(inputs, fifoLengthInput, i32, {1});
    auto& outputs = description.outputDescriptionsByName;
    addStreamingPort(outputs, names.predictions, f32, {1, 0, geometry.speakers});
    addStreamingPort(outputs, names.embeddings, f32, {1, 0, embeddingWidth});

    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // A conformer over a whole chunk with its caches: a few threads pay, one per core would crowd the
    // recognizer running beside it.
    mapping.threads = 4;
    for (const std::string_view length : {chunkLengthInput, spkcacheLengthInput, fifoLengthInput}) {
        mapping.inputs[std::string(length)] = {std::string(length), ElementType::int64};
    }
    mapping.outputs[std::string(names.predictions)] = {std::string(predictionsOutput), std::nullopt};
    mapping.outputs[std::string(names.embeddings)] = {std::string(embeddingsOutput), std::nullopt};
    if (!names.embeddingLength.empty()) {
        addStreamingPort(outputs, names.embeddingLength, i32, {1});
        mapping.outputs[std::string(names.embeddingLength)] = {std::string(embeddingLengthOutput),
                                                               ElementType::int64};
    }

    platform::ModelManifest manifest;
    manifest.backend = std::string(platform::onnx::OnnxBackend::backendName);
    manifest.description = std::move(description);
    manifest.onnx = std::move(mapping);
    return manifest;
}

} // namespace sonqua
