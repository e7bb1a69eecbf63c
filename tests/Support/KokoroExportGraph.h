#pragma once

#include <filesystem>

namespace tamsel::testing {

// A small graph with the ports and element types of Kokoro's ONNX export, "kokoro.onnx" written into
// `folder` (tests/fixtures/onnx/make_kokoro_graph.py says what it computes: round(3 / speed) frames of
// 600 samples per input id, the samples starting with the style row and the ids). False when
// python3-onnx cannot make it.
bool makeKokoroExportGraph(const std::filesystem::path& folder);

// A Kokoro model folder laid out as the Linux model set fetches it: the single-graph bundle running
// `graph`, "vocab.json" (ScriptedKokoroModels::vocabJSON) and the default voice "af_heart.bin"
// (ScriptedKokoroModels::voicePack). Returns the bundle's path.
std::filesystem::path writeSingleGraphRepository(const std::filesystem::path& folder,
                                                 const std::filesystem::path& graph);

} // namespace tamsel::testing
