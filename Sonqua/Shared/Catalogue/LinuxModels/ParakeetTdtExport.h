#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The Parakeet TDT 0.6B recognizers (v3, 25 languages; v2, English) as their public ONNX exports ship
// them: the mel front end "nemo128.onnx", the encoder, one graph fusing the prediction and joint
// networks, and "vocab.txt". They become the bundles the recognizer loads: the front end and the encoder
// with the recognizer's port names over the graphs' (their lengths int32 in the bundle, int64 in the
// graph), the fused graph as the joint bundle (the recognizer decodes it on its own), and a decoder
// bundle that only describes the prediction network living in it.
struct ParakeetTdtExport {
    ParakeetTdtExport() = delete;

    // One export: where it is and what it holds. The encoder and decoder-joint files are the int8
    // graphs the CPU runs by default; `fullPrecisionFiles` are those the full-precision setting takes
    // instead.
    struct Export {
        Repo repo;
        std::string_view repository;
        // To be pinned to a commit once the hub answers for the repository.
        std::string_view revision;
        std::string_view licence;
        // Token logits of the fused graph, the blank last.
        std::size_t tokenCount;
        std::span<const LinuxModelFile> files;
        std::span<const LinuxModelBundle> bundles;
        // In place of the encoder's and the joint's files and bundles.
        std::span<const LinuxModelFile> fullPrecisionFiles;
        std::span<const LinuxModelBundle> fullPrecisionBundles;
        // The package's vocabulary file, made from the vocabulary text by ParakeetVocabularyText.
        std::string_view vocabularyFile;
    };

    static constexpr std::string_view repositoryV3 = "istupakov/parakeet-tdt-0.6b-v3-onnx";
    static constexpr std::string_view repositoryV2 = "istupakov/parakeet-tdt-0.6b-v2-onnx";
    static constexpr std::string_view licence = "CC-BY-4.0";

    static constexpr std::string_view preprocessorGraph = "nemo128.onnx";
    static constexpr std::string_view encoderGraph = "encoder-model.int8.onnx";
    static constexpr std::string_view fullPrecisionEncoderGraph = "encoder-model.onnx";
    static constexpr std::string_view fullPrecisionEncoderData = "encoder-model.onnx.data";
    static constexpr std::string_view decoderJointGraph = "decoder_joint-model.int8.onnx";
    static constexpr std::string_view fullPrecisionDecoderJointGraph = "decoder_joint-model.onnx";
    static constexpr std::string_view vocabularyText = "vocab.txt";

    // Graph ports.
    static constexpr std::size_t melBands = 128;
    static constexpr std::size_t encoderWidth = 1024;
    static constexpr std::size_t durationCount = 5;
    static constexpr std::size_t predictionLayers = 2;
    static constexpr std::size_t predictionWidth = 640;

    static const Export& v3();
    static const Export& v2();

    // The front end: "audio_signal" f32 [1, samples] and "audio_length" int32 [1] to "mel" f32
    // [1, 128, frames] and "mel_length" int32 [1], over the graph's waveforms and features.
    static platform::ModelManifest preprocessorManifest(std::uint64_t graphBytes);
    // The encoder: "mel" and "mel_length" to "encoder" f32 [1, 1024, frames / 8] and "encoder_length"
    // int32 [1]; `dataFile` is the weights file a full-precision graph keeps beside it.
    static platform::ModelManifest encoderManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                   std::optional<platform::onnx::OnnxGraphFile> dataFile);
    // The fused prediction and joint networks under the graph's own port names: "encoder_outputs" f32
    // [1, 1024, 1], "targets" int32 [1, 1], "target_length" int32 [1], "input_states_1" and
    // "input_states_2" f32 [2, 1, 640] to "outputs" f32 [1, 1, 1, tokenCount + 5] and the two next
    // states.
    static platform::ModelManifest decoderJointManifest(std::string_view graphFile, std::uint64_t graphBytes,
                                                        std::size_t tokenCount);
    // The decoder bundle: the same interface, no graph and no back end, since the joint bundle runs it.
    static platform::ModelManifest decoderManifest(std::size_t tokenCount);
};

} // namespace sonqua
