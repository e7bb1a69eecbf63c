/*
 * Describes how the Kokoro speech model is fetched and run on Linux. entry() lists the downloads,
 * names the bundle they form and hands over two callbacks: bundleManifest(), which describes that
 * bundle once its graph's size is known, and a lambda that turns the tokenizer into the engine's
 * vocabulary. Nothing is downloaded or opened here. The names and sizes come from the header's
 * constants, so the entry and the manifest agree on the graph file and its ports.
 */
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"

#include <string>
#include <utility>
#include <vector>

#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroTokenizerVocabulary.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"

namespace sonqua {

namespace {

using platform::FeatureDescription;
using platform::MultiArrayDataType;

// The published sizes (the hub's listing at the pinned revision) and, beside the files, their published
// digests; the voices are the raw style table.
constexpr std::int64_t publishedGraphBytes = 325532232;
constexpr std::int64_t publishedTokenizerBytes = 3497;

} // namespace

// The graph is stored at "<singleGraph>/model.onnx", that is inside the folder that the bundle
// list below names as the bundle, so the path, the bundle's name and its graph file have to change
// together.
LinuxModelEntry KokoroOnnxExport::entry() {
    // The entry's paths are views: their texts live as long as the program.
    static const std::string graphPath =
        std::string(ModelNames::KokoroAne::singleGraph) + "/" + std::string(graphFile);
    // The remote path keeps the "voices/" folder, while the local path in the entry is the bare
    // file name: the voice moves up a level when it is stored. Its expected size is 510 * 256 * 4
    // = 522240 bytes.
    static const std::string defaultVoicePath =
        std::string(voicesFolder) + "/" + std::string(ModelNames::KokoroAne::defaultVoiceFile);
    return LinuxModelEntry{
        .repo = Repo::kokoroAne,
        .repository = repository,
        .revision = revision,
        .licence = licence,
        .credit = "Kokoro-82M by hexgrad, ONNX export by onnx-community",
        .files = {{.remotePath = "onnx/model.onnx",
                   .localPath = graphPath,
                   .bytes = publishedGraphBytes,
                   .sha256 = "8fbea51ea711f2af382e88c833d9e288c6dc82ce5e98421ea61c058ce21a34cb"},
                  {.remotePath = tokenizerFile, .localPath = tokenizerFile, .bytes = publishedTokenizerBytes},
                  {.remotePath = defaultVoicePath,
                   .localPath = ModelNames::KokoroAne::defaultVoiceFile,
                   .bytes = voiceBytes,
                   .sha256 = "d583ccff3cdca2f7fae535cb998ac07e9fcb90f09737b9a41fa2734ec44a8f0b"}},
        .bundles = {{.name = ModelNames::KokoroAne::singleGraph,
                     .graphFile = graphFile,
                     .describe = &bundleManifest}},
        .conversions = {{.source = tokenizerFile,
                         .product = ModelNames::KokoroAne::vocab,
                         .convert =
                             [](const std::filesystem::path& source, const std::filesystem::path& product) {
                                 // tokenCount is 178, so the conversion accepts ids 0 to 177 and
                                 // throws on 178; an id past the embedding table never reaches the
                                 // written vocabulary.
                                 KokoroTokenizerVocabulary::convert(source, tokenCount, product);
                             }}},
        .requiredNames = ModelNames::KokoroAne::requiredSingleGraphModels(),
    };
}

// Builds the interface that the engine sees, then the mapping from it to the graph. The graph's
// size is a parameter because the manifest records it, and entry() passes this function as the
// bundle's describe callback.
platform::ModelManifest KokoroOnnxExport::bundleManifest(std::uint64_t graphBytes) {
    platform::ModelDescription description;
    // A 0 in a shape stands for a length that varies from run to run: here the number of phoneme
    // ids, in the output the number of samples.
    platform::describeMultiArray(description.inputDescriptionsByName, idsInput, MultiArrayDataType::int32,
                                 {1, 0});
    platform::describeMultiArray(description.inputDescriptionsByName, styleInput, MultiArrayDataType::float32,
                                 {1, styleWidth});
    platform::describeMultiArray(description.inputDescriptionsByName, speedInput, MultiArrayDataType::float32,
                                 {1});
    platform::describeMultiArray(description.outputDescriptionsByName, waveformOutput,
                                 MultiArrayDataType::float32, {1, 0});
    description.metadata.author = "hexgrad (ONNX export by onnx-community)";
    description.metadata.license = std::string(licence);
    description.metadata.shortDescription = "Kokoro-82M v1.0: phoneme ids and a voice style to 24 kHz speech";

    // A port needs a mapping entry where the bundle and the graph differ. The ids are int32
    // outside and int64 in the graph, under the same name; style, speed and waveform agree in both
    // and get no entry.
    platform::onnx::OnnxGraphMapping mapping;
    mapping.graph = {std::string(graphFile), graphBytes};
    // The one large network of a synthesis: worth a few threads, never one per core.
    mapping.threads = 4;
    mapping.inputs[std::string(idsInput)] = {std::string(idsInput), platform::onnx::ElementType::int64};
    return platform::ModelManifest::forOnnxGraph(std::move(description), std::move(mapping));
}

// Gives the path in the repository, not the local one: "abc" becomes "voices/abc.bin". The name is
// joined as it stands, without the extension, and is not looked up anywhere.
std::string KokoroOnnxExport::voicePath(std::string_view voice) {
    return std::string(voicesFolder) + "/" + std::string(voice) + ".bin";
}

} // namespace sonqua
