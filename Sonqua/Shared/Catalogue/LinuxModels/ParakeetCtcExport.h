#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"

namespace sonqua {

// The Parakeet CTC 0.6B keyword model (English) as its public ONNX export ships it: the mel front end
// "nemo80.onnx", one graph of the encoder with its CTC head giving per-frame log-probabilities, and
// "vocab.txt"; the BPE tokenizer comes from the network's own repository. They become the two bundles
// the CTC loaders ask for, with the spotter's port names over the graphs' (lengths int32 in the bundle,
// int64 in the graph), and the package's "vocab.json".
struct ParakeetCtcExport {
    ParakeetCtcExport() = delete;

    static constexpr std::string_view repository = "istupakov/parakeet-ctc-0.6b-onnx";
    static constexpr std::string_view revision = "658f956396c5a6e41f23ed50838bdb7d1d1b6056";
    static constexpr std::string_view licence = "CC-BY-4.0";
    // The tokenizer's repository: the network's published weights.
    static constexpr std::string_view tokenizerRepository = "nvidia/parakeet-ctc-0.6b";
    static constexpr std::string_view tokenizerRevision = "ad09ba1cc62743fbc9814de5d2016fca9096485a";

    static constexpr std::string_view preprocessorGraph = "nemo80.onnx";
    static constexpr std::string_view modelGraph = "model.int8.onnx";
    static constexpr std::string_view vocabularyText = "vocab.txt";
    static constexpr std::string_view tokenizerFile = "tokenizer.json";
    // The network's tokenizer as published: its merges are pairs, which the package's tokenizer does not
    // read, so TokenizerMergeText makes the package's "tokenizer.json" of it.
    static constexpr std::string_view publishedTokenizerFile = "tokenizer.published.json";

    // Graph ports: the front end's bands (the export's features_size) and the classes of a frame, the
    // blank last.
    static constexpr std::size_t melBands = 80;
    static constexpr std::size_t classCount = 1025;

    // The `parakeetCtc06b` repository of the Linux model set.
    static LinuxModelEntry entry();

    // The front end: "audio" f32 [1, samples] and "audio_length" int32 [1] to "melspectrogram_features"
    // f32 [1, 80, frames] and "mel_length" int32 [1].
    static platform::ModelManifest melManifest(std::uint64_t graphBytes);
    // The encoder: "melspectrogram_features" and "mel_length" to "ctc_head_raw_output" f32
    // [1, frames / 8, 1025], log-probabilities (a log-softmax leaves them as they are).
    static platform::ModelManifest encoderManifest(std::uint64_t graphBytes);
};

} // namespace sonqua
