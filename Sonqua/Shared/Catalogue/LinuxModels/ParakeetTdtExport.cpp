#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/Onnx/OnnxBackend.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::ModelDescription;
using platform::ModelManifest;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;
using platform::onnx::OnnxGraphMapping;
using platform::onnx::OnnxPortMapping;
using File = ParakeetTdtExport::File;

// Sizes are those published for the files; the hub refused the listings where this was written, so they
// are not known yet and the downloaded file's own size is what each bundle records.
constexpr std::array v3Files{
    File{"nemo128.onnx", "Preprocessor.mlmodelc/nemo128.onnx"},
    File{"encoder-model.int8.onnx", "Encoder.mlmodelc/encoder-model.int8.onnx"},
    File{"decoder_joint-model.int8.onnx", "JointDecisionv3.mlmodelc/decoder_joint-model.int8.onnx"},
    File{"vocab.txt", "vocab.txt"},
};
constexpr std::array v3FullPrecisionFiles{
    File{"encoder-model.onnx", "Encoder.mlmodelc/encoder-model.onnx"},
    File{"encoder-model.onnx.data", "Encoder.mlmodelc/encoder-model.onnx.data"},
    File{"decoder_joint-model.onnx", "JointDecisionv3.mlmodelc/decoder_joint-model.onnx"},
};
constexpr std::array v2Files{
    File{"nemo128.onnx", "Preprocessor.mlmodelc/nemo128.onnx"},
    File{"encoder-model.int8.onnx", "Encoder.mlmodelc/encoder-model.int8.onnx"},
    File{"decoder_joint-model.int8.onnx", "JointDecision.mlmodelc/decoder_joint-model.int8.onnx"},
    File{"vocab.txt", "vocab.txt"},
};
constexpr std::array v2FullPrecisionFiles{
    File{"encoder-model.onnx", "Encoder.mlmodelc/encoder-model.onnx"},
    File{"encoder-model.onnx.data", "Encoder.mlmodelc/encoder-model.onnx.data"},
    File{"decoder_joint-model.onnx", "JointDecision.mlmodelc/decoder_joint-model.onnx"},
};

void put(std::map<std::string, FeatureDescription>& table, std::string_view name, MultiArrayDataType type,
         std::vector<std::size_t> shape) {
    FeatureDescription feature;
    feature.name = std::string(name);
    feature.type = platform::FeatureType::multiArray;
    feature.multiArrayConstraint = platform::MultiArrayConstraint{std::move(shape), type, {}};
    table.insert_or_assign(std::string(name), std::move(feature));
}

void credit(ModelDescription& description, std::string_view text) {
    description.metadata.author = "NVIDIA (ONNX export by istupakov)";
    description.metadata.license = std::string(ParakeetTdtExport::licence);
    description.metadata.shortDescription = std::string(text);
}

OnnxPortMapping port(std::string_view graphName, std::optional<ElementType> graphType = std::nullopt) {
    return OnnxPortMapping{std::string(graphName), graphType};
}

ModelManifest onnxManifest(ModelDescription description, OnnxGraphMapping mapping) {
    ModelManifest manifest;
    manifest.backend = std::string(platform::onnx::OnnxBackend::backendName);
    manifest.description = std::move(description);
    manifest.onnx = std::move(mapping);
    return manifest;
}

ModelDescription decoderJointInterface(std::size_t tokenCount) {
    constexpr auto f32 = MultiArrayDataType::float32;
    constexpr auto i32 = MultiArrayDataType::int32;
    const std::vector<std::size_t> state{ParakeetTdtExport::predictionLayers, 1,
                                         ParakeetTdtExport::predictionWidth};
    ModelDescription description;
    auto& inputs = description.inputDescriptionsByName;
    put(inputs, "encoder_outputs", f32, {1, ParakeetTdtExport::encoderWidth, 1});
    put(inputs, "targets", i32, {1, 1});
    put(inputs, "target_length", i32, {1});
    put(inputs, "input_states_1", f32, state);
    put(inputs, "input_states_2", f32, state);
    auto& outputs = description.outputDescriptionsByName;
    put(outputs, "outputs", f32, {1, 1, 1, tokenCount + ParakeetTdtExport::durationCount});
    put(outputs, "output_states_1", f32, state);
    put(outputs, "output_states_2", f32, state);
    credit(description, "Parakeet TDT prediction and joint networks: token and duration logits per step");
    return description;
}

} // namespace

const ParakeetTdtExport::Export& ParakeetTdtExport::v3() {
    static const Export entry{.repo = Repo::parakeetV3,
                              .repository = repositoryV3,
                              .revision = "main",
                              .licence = licence,
                              .tokenCount = 8193,
                              .files = v3Files,
                              .fullPrecisionFiles = v3FullPrecisionFiles};
    return entry;
}

const ParakeetTdtExport::Export& ParakeetTdtExport::v2() {
    static const Export entry{.repo = Repo::parakeetV2,
                              .repository = repositoryV2,
                              .revision = "main",
                              .licence = licence,
                              .tokenCount = 1025,
                              .files = v2Files,
                              .fullPrecisionFiles = v2FullPrecisionFiles};
    return entry;
}

ModelManifest ParakeetTdtExport::preprocessorManifest(std::uint64_t graphBytes) {
    ModelDescription description;
    put(description.inputDescriptionsByName, "audio_signal", MultiArrayDataType::float32, {1, 0});
    put(description.inputDescriptionsByName, "audio_length", MultiArrayDataType::int32, {1});
    put(description.outputDescriptionsByName, "mel", MultiArrayDataType::float32, {1, melBands, 0});
    put(description.outputDescriptionsByName, "mel_length", MultiArrayDataType::int32, {1});
    credit(description, "Parakeet TDT front end: 128 log-mel bands every 10 ms");

    OnnxGraphMapping mapping;
    mapping.graph = {std::string(preprocessorGraph), graphBytes};
    mapping.threads = 1;
    mapping.inputs["audio_signal"] = port("waveforms");
    mapping.inputs["audio_length"] = port("waveforms_lens", ElementType::int64);
    mapping.outputs["mel"] = port("features");
    mapping.outputs["mel_length"] = port("features_lens", ElementType::int64);
    return onnxManifest(std::move(description), std::move(mapping));
}

ModelManifest ParakeetTdtExport::encoderManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                 std::optional<platform::onnx::OnnxGraphFile> dataFile) {
    ModelDescription description;
    put(description.inputDescriptionsByName, "mel", MultiArrayDataType::float32, {1, melBands, 0});
    put(description.inputDescriptionsByName, "mel_length", MultiArrayDataType::int32, {1});
    put(description.outputDescriptionsByName, "encoder", MultiArrayDataType::float32, {1, encoderWidth, 0});
    put(description.outputDescriptionsByName, "encoder_length", MultiArrayDataType::int32, {1});
    credit(description, "Parakeet TDT encoder: one 1024-wide frame per 80 ms");

    OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    if (dataFile) {
        mapping.dataFiles.push_back(std::move(*dataFile));
    }
    // The one large network of a dictation: worth a few threads, never one per core.
    mapping.threads = 4;
    mapping.inputs["mel"] = port("audio_signal");
    mapping.inputs["mel_length"] = port("length", ElementType::int64);
    mapping.outputs["encoder"] = port("outputs");
    mapping.outputs["encoder_length"] = port("encoded_lengths", ElementType::int64);
    return onnxManifest(std::move(description), std::move(mapping));
}

ModelManifest ParakeetTdtExport::decoderJointManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                      std::size_t tokenCount) {
    OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // One small step per token: hand-overs between threads would cost more than they save.
    mapping.threads = 1;
    return onnxManifest(decoderJointInterface(tokenCount), std::move(mapping));
}

ModelManifest ParakeetTdtExport::decoderManifest(std::size_t tokenCount) {
    ModelManifest manifest;
    manifest.description = decoderJointInterface(tokenCount);
    manifest.description.metadata.shortDescription =
        "Parakeet TDT prediction network: runs inside the joint bundle's graph";
    return manifest;
}

} // namespace sonqua
