/*
 * Holds the file and bundle tables of the two Parakeet TDT exports, v2 and v3, and the functions
 * that describe their bundles. v3() and v2() join the tables into one record each, and
 * ParakeetTdtEntry picks from it by weight choice. Each bundle row points to a describe function:
 * small wrappers fix the graph name and token count and call the shared manifest builders. Audio
 * passes through the preprocessor, the encoder and then the joint decoder step by step; the
 * decoder bundle carries an interface but no graph, since its network runs inside the joint one.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::ModelDescription;
using platform::ModelManifest;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;
using platform::onnx::OnnxGraphMapping;
using platform::onnx::OnnxPortMapping;
using File = LinuxModelFile;

// The v3 export's sizes and digests as its publishers pinned them; its full-precision files' sizes are not
// published, so those are checked by their digests alone (and the hub's announced size).
constexpr std::array v3Files{
    File{"nemo128.onnx", "Preprocessor.mlmodelc/nemo128.onnx", 139764,
         "a9fde1486ebfcc08f328d75ad4610c67835fea58c73ba57e3209a6f6cf019e9f"},
    File{"encoder-model.int8.onnx", "Encoder.mlmodelc/encoder-model.int8.onnx", 652183999,
         "6139d2fa7e1b086097b277c7149725edbab89cc7c7ae64b23c741be4055aff09"},
    File{"decoder_joint-model.int8.onnx", "JointDecisionv3.mlmodelc/decoder_joint-model.int8.onnx", 18202004,
         "eea7483ee3d1a30375daedc8ed83e3960c91b098812127a0d99d1c8977667a70"},
    File{"vocab.txt", "vocab.txt", 93939, "d58544679ea4bc6ac563d1f545eb7d474bd6cfa467f0a6e2c1dc1c7d37e3c35d"},
};
// The encoder comes as a graph and a separate weights file. Both go into the same folder, because
// ONNX resolves external data relative to the model file. The folders are those of the int8 files,
// which these take the place of.
constexpr std::array v3FullPrecisionFiles{
    File{"encoder-model.onnx", "Encoder.mlmodelc/encoder-model.onnx", -1,
         "98a74b21b4cc0017c1e7030319a4a96f4a9506e50f0708f3a516d02a77c96bb1"},
    File{"encoder-model.onnx.data", "Encoder.mlmodelc/encoder-model.onnx.data", -1,
         "9a22d372c51455c34f13405da2520baefb7125bd16981397561423ed32d24f36"},
    File{"decoder_joint-model.onnx", "JointDecisionv3.mlmodelc/decoder_joint-model.onnx", -1,
         "e978ddf6688527182c10fde2eb4b83068421648985ef23f7a86be732be8706c1"},
};
// The v2 export's sizes and digests are not published: its files are checked against what the hub
// announces.
constexpr std::array v2Files{
    File{"nemo128.onnx", "Preprocessor.mlmodelc/nemo128.onnx"},
    File{"encoder-model.int8.onnx", "Encoder.mlmodelc/encoder-model.int8.onnx"},
    File{"decoder_joint-model.int8.onnx", "JointDecision.mlmodelc/decoder_joint-model.int8.onnx"},
    File{"vocab.txt", "vocab.txt"},
};
// The joint folder here is "JointDecision.mlmodelc", where v3 uses "JointDecisionv3.mlmodelc"; it
// must match the bundle names in the v2 tables below.
constexpr std::array v2FullPrecisionFiles{
    File{"encoder-model.onnx", "Encoder.mlmodelc/encoder-model.onnx"},
    File{"encoder-model.onnx.data", "Encoder.mlmodelc/encoder-model.onnx.data"},
    File{"decoder_joint-model.onnx", "JointDecision.mlmodelc/decoder_joint-model.onnx"},
};

using Bundle = LinuxModelBundle;

// Threads of each graph: the fewest that give the best key release to paste of a 5 s dictation
// (bench/RealAsr, on a 15-core machine under load): 768 ms on 1, 561 on 2, 557 on 3 and 4, 656 on 6,
// 662 on 8.
constexpr int defaultThreads = 2;

// The count sets the width of the joint output and is also what the vocabulary text is converted
// against, so both sides of an export must use the same one. v3 and v2 share their manifest code
// and differ in this number.
constexpr std::size_t v3Tokens = 8193;
constexpr std::size_t v2Tokens = 1025;

// The int8 encoder holds its weights in the graph file, so there is no data file to name.
ModelManifest int8Encoder(std::uint64_t bytes) {
    return ParakeetTdtExport::encoderManifest(ParakeetTdtExport::encoderGraph, bytes, std::nullopt);
}
ModelManifest fullPrecisionEncoder(std::uint64_t bytes) {
    // The weights file's size is the downloaded one's; only its presence is checked here.
    return ParakeetTdtExport::encoderManifest(
        ParakeetTdtExport::fullPrecisionEncoderGraph, bytes,
        platform::onnx::OnnxGraphFile{std::string(ParakeetTdtExport::fullPrecisionEncoderData),
                                      std::nullopt});
}
// The token count is a template argument because the bundle table stores a plain function that
// takes just the graph's size. Each count thus gets a function of its own, with an address the
// constexpr tables can hold.
template <std::size_t tokens> ModelManifest int8DecoderJoint(std::uint64_t bytes) {
    return ParakeetTdtExport::decoderJointManifest(ParakeetTdtExport::decoderJointGraph, bytes, tokens);
}
template <std::size_t tokens> ModelManifest fullPrecisionDecoderJoint(std::uint64_t bytes) {
    return ParakeetTdtExport::decoderJointManifest(ParakeetTdtExport::fullPrecisionDecoderJointGraph, bytes,
                                                   tokens);
}
// The size is ignored, as this bundle has no graph to record it for.
template <std::size_t tokens> ModelManifest describedDecoder(std::uint64_t) {
    return ParakeetTdtExport::decoderManifest(tokens);
}

// The names here are the keys by which a full-precision bundle finds the row it replaces. The
// describe functions have to be of the same export: a v2 decoder here would announce the wrong
// output width without a compile error.
constexpr std::array v3Bundles{
    Bundle{"Preprocessor.mlmodelc", ParakeetTdtExport::preprocessorGraph,
           &ParakeetTdtExport::preprocessorManifest},
    Bundle{"Encoder.mlmodelc", ParakeetTdtExport::encoderGraph, &int8Encoder},
    Bundle{"Decoder.mlmodelc", "", &describedDecoder<v3Tokens>},
    Bundle{"JointDecisionv3.mlmodelc", ParakeetTdtExport::decoderJointGraph, &int8DecoderJoint<v3Tokens>},
};
// Lists just the bundles whose graph changes. The preprocessor and the decoder are absent and so
// keep their rows from the base table.
constexpr std::array v3FullPrecisionBundles{
    Bundle{"Encoder.mlmodelc", ParakeetTdtExport::fullPrecisionEncoderGraph, &fullPrecisionEncoder},
    Bundle{"JointDecisionv3.mlmodelc", ParakeetTdtExport::fullPrecisionDecoderJointGraph,
           &fullPrecisionDecoderJoint<v3Tokens>},
};
constexpr std::array v2Bundles{
    Bundle{"Preprocessor.mlmodelc", ParakeetTdtExport::preprocessorGraph,
           &ParakeetTdtExport::preprocessorManifest},
    Bundle{"Encoder.mlmodelc", ParakeetTdtExport::encoderGraph, &int8Encoder},
    Bundle{"Decoder.mlmodelc", "", &describedDecoder<v2Tokens>},
    Bundle{"JointDecision.mlmodelc", ParakeetTdtExport::decoderJointGraph, &int8DecoderJoint<v2Tokens>},
};
// Its names must equal those in v2Bundles. A name that differed would be found by no base row, and
// the int8 bundle would stay in the entry.
constexpr std::array v2FullPrecisionBundles{
    Bundle{"Encoder.mlmodelc", ParakeetTdtExport::fullPrecisionEncoderGraph, &fullPrecisionEncoder},
    Bundle{"JointDecision.mlmodelc", ParakeetTdtExport::fullPrecisionDecoderJointGraph,
           &fullPrecisionDecoderJoint<v2Tokens>},
};

// Overwrites the three credit fields, so a caller that wants a different short description has to
// set it afterwards, as decoderManifest() does.
void credit(ModelDescription& description, std::string_view text) {
    description.metadata.author = "NVIDIA (ONNX export by istupakov)";
    description.metadata.license = std::string(ParakeetTdtExport::licence);
    description.metadata.shortDescription = std::string(text);
}

// Without a type the port is merely renamed. The length ports pass int64, since the bundle offers
// them as int32 and the graph uses int64.
OnnxPortMapping port(std::string_view graphName, std::optional<ElementType> graphType = std::nullopt) {
    return OnnxPortMapping{std::string(graphName), graphType};
}

// The interface of one decoding step, shared by the joint bundle, which runs it, and the decoder
// bundle, which only describes it. Keeping it in one place stops the two from disagreeing about
// state shapes or the output width.
ModelDescription decoderJointInterface(std::size_t tokenCount) {
    constexpr auto f32 = MultiArrayDataType::float32;
    constexpr auto i32 = MultiArrayDataType::int32;
    // One shape serves for the two input and the two output states, so the states a step returns
    // can be handed to the next step as they are.
    const std::vector<std::size_t> state{ParakeetTdtExport::predictionLayers, 1,
                                         ParakeetTdtExport::predictionWidth};
    ModelDescription description;
    auto& inputs = description.inputDescriptionsByName;
    // The last axis is 1: a step sees a single encoder frame, not the whole sequence the encoder
    // returns.
    platform::describeMultiArray(inputs, "encoder_outputs", f32, {1, ParakeetTdtExport::encoderWidth, 1});
    platform::describeMultiArray(inputs, "targets", i32, {1, 1});
    platform::describeMultiArray(inputs, "target_length", i32, {1});
    platform::describeMultiArray(inputs, "input_states_1", f32, state);
    platform::describeMultiArray(inputs, "input_states_2", f32, state);
    auto& outputs = description.outputDescriptionsByName;
    // A single axis holds the logits of the tokens and of the durations, so its width is the sum
    // of both counts. For v3 that is 8193 plus durationCount; a reader must split it at the token
    // count of the right export.
    platform::describeMultiArray(outputs, "outputs", f32,
                                 {1, 1, 1, tokenCount + ParakeetTdtExport::durationCount});
    platform::describeMultiArray(outputs, "output_states_1", f32, state);
    platform::describeMultiArray(outputs, "output_states_2", f32, state);
    credit(description, "Parakeet TDT prediction and joint networks: token and duration logits per step");
    // On real speech the export emits a word's first piece at the frame holding its onset, so its
    // timings are not moved back a frame (which put word starts 80 ms early on average).
    description.metadata.creatorDefined[std::string(ASRConstants::emissionDelayMetadataKey)] = "0";
    return description;
}

} // namespace

// The record is built on the first call and lives until the program ends, so the returned
// reference stays valid for any caller that keeps it.
const ParakeetTdtExport::Export& ParakeetTdtExport::v3() {
    static const Export entry{.repo = Repo::parakeetV3,
                              .repository = repositoryV3,
                              .revision = "main",
                              .licence = licence,
                              .tokenCount = v3Tokens,
                              .files = v3Files,
                              .bundles = v3Bundles,
                              .fullPrecisionFiles = v3FullPrecisionFiles,
                              .fullPrecisionBundles = v3FullPrecisionBundles,
                              .vocabularyFile = ModelNames::ASR::vocabularyFile};
    return entry;
}

// Differs from v3 in the repository, the token count and the tables. These belong together: the v2
// bundles are built for 1025 tokens, and the vocabulary conversion takes its count from this
// record.
const ParakeetTdtExport::Export& ParakeetTdtExport::v2() {
    static const Export entry{.repo = Repo::parakeetV2,
                              .repository = repositoryV2,
                              .revision = "main",
                              .licence = licence,
                              .tokenCount = v2Tokens,
                              .files = v2Files,
                              .bundles = v2Bundles,
                              .fullPrecisionFiles = v2FullPrecisionFiles,
                              .fullPrecisionBundles = v2FullPrecisionBundles,
                              .vocabularyFile = ModelNames::ASR::vocabularyFile};
    return entry;
}

// Describes the step from samples to mel features, the same for v2 and v3 and for both weight
// choices. A 0 in a shape marks a length that varies: samples going in, frames coming out.
ModelManifest ParakeetTdtExport::preprocessorManifest(std::uint64_t graphBytes) {
    ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, "audio_signal",
                                 MultiArrayDataType::float32, {1, 0});
    platform::describeMultiArray(description.inputDescriptionsByName, "audio_length",
                                 MultiArrayDataType::int32, {1});
    platform::describeMultiArray(description.outputDescriptionsByName, "mel", MultiArrayDataType::float32,
                                 {1, melBands, 0});
    platform::describeMultiArray(description.outputDescriptionsByName, "mel_length",
                                 MultiArrayDataType::int32, {1});
    credit(description, "Parakeet TDT front end: 128 log-mel bands every 10 ms");

    // The bundle's "audio_signal" is the graph's "waveforms". The encoder's graph uses
    // "audio_signal" for its mel input, so the same word means different data on the two sides of
    // the mappings.
    OnnxGraphMapping mapping;
    mapping.graph = {std::string(preprocessorGraph), graphBytes};
    // Every dictation waits for it after the key is let go; see the encoder for the count.
    mapping.threads = defaultThreads;
    mapping.inputs["audio_signal"] = port("waveforms");
    mapping.inputs["audio_length"] = port("waveforms_lens", ElementType::int64);
    mapping.outputs["mel"] = port("features");
    mapping.outputs["mel_length"] = port("features_lens", ElementType::int64);
    return ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

// Serves the int8 and the full-precision encoder, which differ in the graph's name and in whether
// a data file lies beside it; the ports are the same. Its inputs "mel" and "mel_length" are the
// preprocessor's outputs. At 80 ms a frame against 10 ms for mel, 800 mel frames become about 100
// encoder frames.
ModelManifest ParakeetTdtExport::encoderManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                 std::optional<platform::onnx::OnnxGraphFile> dataFile) {
    ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, "mel", MultiArrayDataType::float32,
                                 {1, melBands, 0});
    platform::describeMultiArray(description.inputDescriptionsByName, "mel_length", MultiArrayDataType::int32,
                                 {1});
    platform::describeMultiArray(description.outputDescriptionsByName, "encoder", MultiArrayDataType::float32,
                                 {1, encoderWidth, 0});
    platform::describeMultiArray(description.outputDescriptionsByName, "encoder_length",
                                 MultiArrayDataType::int32, {1});
    credit(description, "Parakeet TDT encoder: one 1024-wide frame per 80 ms");

    OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // Without a data file the list stays empty, as for int8. For full precision the entry names
    // the weights file but leaves its size open.
    if (dataFile) {
        mapping.dataFiles.push_back(std::move(*dataFile));
    }
    // The one large network of a dictation: worth a few threads, never one per core.
    mapping.threads = defaultThreads;
    mapping.inputs["mel"] = port("audio_signal");
    mapping.inputs["mel_length"] = port("length", ElementType::int64);
    mapping.outputs["encoder"] = port("outputs");
    mapping.outputs["encoder_length"] = port("encoded_lengths", ElementType::int64);
    return ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

// The token count must be that of the graph's export, because it decides the width announced for
// "outputs".
ModelManifest ParakeetTdtExport::decoderJointManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                      std::size_t tokenCount) {
    OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // A step reads tens of megabytes of weights for a few thousand numbers out: memory bound, so a second
    // thread reading its share makes every step shorter, hand-overs included.
    mapping.threads = defaultThreads;
    // No port is mapped, unlike in the encoder: the interface already uses the graph's names, and
    // its integer ports need no change of type.
    return ModelManifest::forOnnxGraph(decoderJointInterface(tokenCount), std::move(mapping));
}

// Filled by hand instead of through forOnnxGraph(), as there is no graph file to map. It has the
// joint bundle's interface, so code that inspects the decoder for its state shapes finds the same
// ones there.
ModelManifest ParakeetTdtExport::decoderManifest(std::size_t tokenCount) {
    ModelManifest manifest;
    manifest.description = decoderJointInterface(tokenCount);
    // Has to follow the assignment of the description, which brings the joint network's text with
    // it. The author, the licence and the emission delay stay as the shared interface set them.
    manifest.description.metadata.shortDescription =
        "Parakeet TDT prediction network: runs inside the joint bundle's graph";
    return manifest;
}

} // namespace sonqua
