#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"

namespace sonqua {

// Kokoro-82M v1.0 as its public ONNX export ships it: the whole acoustic model in one graph, from the
// phoneme ids wrapped in the boundary id 0 ("input_ids" int64 [1, T], T at most 512), one 256-value row
// of a voice's style table ("style" f32 [1, 256]) and the speed ("speed" f32 [1]) to 24 kHz samples
// ("waveform" f32 [1, samples], 600 per acoustic frame); the phoneme alphabet in "tokenizer.json"; and
// the voices, "voices/<name>.bin", each the engine's raw style table (510 rows of 256 floats). It stands
// in for the `kokoroAne` repository, whose seven Core ML stages no Linux runtime loads: the graph becomes
// the engine's single-graph bundle, the alphabet its "vocab.json", the default voice its voice file.
struct KokoroOnnxExport {
    KokoroOnnxExport() = delete;

    static constexpr std::string_view repository = "onnx-community/Kokoro-82M-v1.0-ONNX";
    static constexpr std::string_view revision = "1939ad2a8e416c0acfeecc08a694d14ef25f2231";
    static constexpr std::string_view licence = "Apache-2.0";

    static constexpr std::string_view graphFile = "model.onnx";
    static constexpr std::string_view tokenizerFile = "tokenizer.json";
    // Where the voices lie in the repository, each "<name>.bin".
    static constexpr std::string_view voicesFolder = "voices";
    // The raw style table: 510 rows of 256 float32 values.
    static constexpr std::int64_t voiceBytes = 522240;

    // The graph's ports.
    static constexpr std::string_view idsInput = "input_ids";
    static constexpr std::string_view styleInput = "style";
    static constexpr std::string_view speedInput = "speed";
    static constexpr std::string_view waveformOutput = "waveform";
    static constexpr std::size_t styleWidth = 256;
    // Rows of the graph's embedding tables: token ids lie below it.
    static constexpr std::size_t tokenCount = 178;
    static constexpr std::size_t samplesPerFrame = 600;

    // The `kokoroAne` repository of the Linux model set.
    static LinuxModelEntry entry();
    // The single-graph bundle over a graph of `graphBytes`: "input_ids" int32 [1, T] (int64 in the graph),
    // "style" f32 [1, 256] and "speed" f32 [1] to "waveform" f32 [1, samples].
    static platform::ModelManifest bundleManifest(std::uint64_t graphBytes);
    // The remote path of a voice.
    static std::string voicePath(std::string_view voice);
};

} // namespace sonqua
