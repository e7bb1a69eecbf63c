/*
 * Turns the Parakeet CTC export into the two bundles the keyword spotter loads, plus its
 * vocabulary and tokenizer. entry() lists the downloads and passes melManifest() and
 * encoderManifest() as callbacks that describe each bundle from its graph's size. The front end's
 * outputs carry the same names and shapes as the encoder's inputs, so one bundle's results can
 * feed the next. Each manifest maps these shared names to the differing names inside its graph.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"

#include <string>
#include <utility>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetVocabularyText.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/TokenizerMergeText.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"

namespace sonqua {

namespace {

using platform::ModelDescription;
using platform::ModelManifest;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;
using platform::onnx::OnnxGraphMapping;
using platform::onnx::OnnxPortMapping;

// These names come from the shared catalogue, while the local paths in entry() spell the folders
// out. A graph has to land in the folder of its bundle, so a changed name must be followed there.
constexpr std::string_view melBundle = ModelNames::CTC::melSpectrogramPath;
constexpr std::string_view encoderBundle = ModelNames::CTC::audioEncoderPath;

void ctcCredit(ModelDescription& description, std::string_view text) {
    description.metadata.author = "NVIDIA (ONNX export by istupakov)";
    description.metadata.license = std::string(ParakeetCtcExport::licence);
    description.metadata.shortDescription = std::string(text);
}

// Lengths are int32 in the bundle and int64 in the graph, so a length port gives the graph's type
// as well as its name. Ports mapped with std::nullopt are merely renamed.
OnnxPortMapping lengthPort(std::string_view graphName) {
    return OnnxPortMapping{std::string(graphName), ElementType::int64};
}

} // namespace

// The tokenizer comes from another repository than the other files, so it carries its own
// repository and revision. It is stored as "tokenizer.published.json", since the conversion writes
// "tokenizer.json": under one name, source and product would be the same file. The required names
// list the converted products, not the downloaded texts.
LinuxModelEntry ParakeetCtcExport::entry() {
    // The export's sizes are not published: the downloaded files' own sizes are what the bundles record.
    // The tokenizer's is its repository's at the pinned revision (checked here).
    return LinuxModelEntry{
        .repo = Repo::parakeetCtc06b,
        .repository = repository,
        .revision = revision,
        .licence = licence,
        .credit = "Parakeet CTC 0.6B by NVIDIA, ONNX export by istupakov",
        .files = {{.remotePath = preprocessorGraph, .localPath = "MelSpectrogram.mlmodelc/nemo80.onnx"},
                  {.remotePath = modelGraph, .localPath = "AudioEncoder.mlmodelc/model.int8.onnx"},
                  {.remotePath = vocabularyText, .localPath = vocabularyText},
                  {.remotePath = tokenizerFile,
                   .localPath = publishedTokenizerFile,
                   .bytes = 412363,
                   .repository = tokenizerRepository,
                   .revision = tokenizerRevision}},
        .bundles = {{.name = melBundle, .graphFile = preprocessorGraph, .describe = &melManifest},
                    {.name = encoderBundle, .graphFile = modelGraph, .describe = &encoderManifest}},
        .conversions = {{.source = vocabularyText,
                         .product = ModelNames::CTC::vocabularyPath,
                         .convert =
                             [](const std::filesystem::path& source, const std::filesystem::path& product) {
                                 // The count passed includes the blank: 1024 pieces and the blank
                                 // make 1025, the same number as the last axis of the encoder's
                                 // output. Both use classCount, so the vocabulary and the model's
                                 // classes cannot drift apart.
                                 ParakeetVocabularyText::convertToIdObject(source, classCount, product);
                             }},
                        {.source = publishedTokenizerFile,
                         .product = tokenizerFile,
                         .convert = &TokenizerMergeText::convert}},
        // The spotter's tokenizer and vocabulary come with the models, as the boosting loaders need them.
        .requiredNames = {std::string(melBundle), std::string(encoderBundle),
                          std::string(ModelNames::CTC::vocabularyPath), std::string(tokenizerFile)},
    };
}

// Takes raw samples and their count to mel features. The 0 in a shape marks a varying length:
// samples in the input, frames in the output. A frame stands for 10 ms, so 8 s of audio gives
// about 800 frames.
ModelManifest ParakeetCtcExport::melManifest(std::uint64_t graphBytes) {
    ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, "audio", MultiArrayDataType::float32,
                                 {1, 0});
    platform::describeMultiArray(description.inputDescriptionsByName, "audio_length",
                                 MultiArrayDataType::int32, {1});
    platform::describeMultiArray(description.outputDescriptionsByName, "melspectrogram_features",
                                 MultiArrayDataType::float32, {1, melBands, 0});
    platform::describeMultiArray(description.outputDescriptionsByName, "mel_length",
                                 MultiArrayDataType::int32, {1});
    ctcCredit(description, "Parakeet CTC front end: 80 log-mel bands every 10 ms");

    // The keys are the bundle's port names and must match the names described above; the values
    // are the graph's own.
    OnnxGraphMapping mapping;
    mapping.graph = {std::string(preprocessorGraph), graphBytes};
    mapping.threads = 2;
    mapping.inputs["audio"] = OnnxPortMapping{"waveforms", std::nullopt};
    mapping.inputs["audio_length"] = lengthPort("waveforms_lens");
    mapping.outputs["melspectrogram_features"] = OnnxPortMapping{"features", std::nullopt};
    mapping.outputs["mel_length"] = lengthPort("features_lens");
    return ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

// Reads the front end's two outputs under unchanged names. It gives one row per eight mel frames,
// so about 800 frames become about 100 rows of 1025 log-probabilities.
ModelManifest ParakeetCtcExport::encoderManifest(std::uint64_t graphBytes) {
    ModelDescription description;
    platform::describeMultiArray(description.inputDescriptionsByName, "melspectrogram_features",
                                 MultiArrayDataType::float32, {1, melBands, 0});
    platform::describeMultiArray(description.inputDescriptionsByName, "mel_length", MultiArrayDataType::int32,
                                 {1});
    platform::describeMultiArray(description.outputDescriptionsByName, "ctc_head_raw_output",
                                 MultiArrayDataType::float32, {1, 0, classCount});
    ctcCredit(description, "Parakeet CTC encoder: log-probabilities of 1024 pieces and the blank per 80 ms");

    OnnxGraphMapping mapping;
    mapping.graph = {std::string(modelGraph), graphBytes};
    // It runs beside the recognizer's encoder while a dictation is decoded: a few threads, never one
    // per core.
    mapping.threads = 4;
    mapping.inputs["melspectrogram_features"] = OnnxPortMapping{"audio_signal", std::nullopt};
    mapping.inputs["mel_length"] = lengthPort("length");
    // The spotter asks for "ctc_head_raw_output", though the graph's values are already
    // log-probabilities. Taking a log-softmax of them again changes nothing, because their
    // exponentials sum to 1.
    mapping.outputs["ctc_head_raw_output"] = OnnxPortMapping{"logprobs", std::nullopt};
    return ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

} // namespace sonqua
