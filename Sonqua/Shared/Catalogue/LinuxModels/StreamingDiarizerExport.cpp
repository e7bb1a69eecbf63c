/*
 * Describes a streaming diarizer bundle twice over: the arrays its callers see, and how those meet
 * the ports of the ONNX graph. The geometry fixes the input sizes, the output names come from the
 * caller, and both halves are moved into one manifest at the end.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/StreamingDiarizerExport.h"

#include <string>
#include <utility>
#include <vector>

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;

} // namespace

platform::ModelManifest StreamingDiarizerExport::manifest(std::string_view graphFile,
                                                          std::uint64_t graphBytes, const Geometry& geometry,
                                                          const OutputNames& names) {
    constexpr auto f32 = MultiArrayDataType::float32;
    constexpr auto i32 = MultiArrayDataType::int32;
    platform::ModelDescription description;
    auto& inputs = description.inputDescriptionsByName;
    platform::describeMultiArray(inputs, chunkInput, f32, {1, geometry.chunkMelFrames, melFeatures});
    platform::describeMultiArray(inputs, chunkLengthInput, i32, {1});
    platform::describeMultiArray(inputs, spkcacheInput, f32, {1, geometry.spkcacheFrames, embeddingWidth});
    platform::describeMultiArray(inputs, spkcacheLengthInput, i32, {1});
    platform::describeMultiArray(inputs, fifoInput, f32, {1, geometry.fifoFrames, embeddingWidth});
    platform::describeMultiArray(inputs, fifoLengthInput, i32, {1});
    auto& outputs = description.outputDescriptionsByName;
    // The 0 stands for the frame count left free; batch, speakers and embedding width stay fixed.
    platform::describeMultiArray(outputs, names.predictions, f32, {1, 0, geometry.speakers});
    platform::describeMultiArray(outputs, names.embeddings, f32, {1, 0, embeddingWidth});

    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // A conformer over a whole chunk with its caches: a few threads pay, one per core would crowd the
    // recognizer running beside it.
    mapping.threads = 4;
    // The lengths keep their names and change only from int32 to int64. The three float inputs
    // match the graph in name and type, so they get no entry.
    for (const std::string_view length : {chunkLengthInput, spkcacheLengthInput, fifoLengthInput}) {
        mapping.inputs[std::string(length)] = {std::string(length), ElementType::int64};
    }
    // The key is the bundle's name and the value the graph's port. No element type is given, as
    // these stay float32.
    mapping.outputs[std::string(names.predictions)] = {std::string(predictionsOutput), std::nullopt};
    mapping.outputs[std::string(names.embeddings)] = {std::string(embeddingsOutput), std::nullopt};
    // An empty name leaves the length out of both the description and the mapping, so the two
    // always list the same outputs.
    if (!names.embeddingLength.empty()) {
        platform::describeMultiArray(outputs, names.embeddingLength, i32, {1});
        mapping.outputs[std::string(names.embeddingLength)] = {std::string(embeddingLengthOutput),
                                                               ElementType::int64};
    }
    return platform::ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

} // namespace sonqua
