#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ML/ModelManifest.h"

namespace tamsel::testing {

// Small graphs with the ports, element types and axis layout of the TDT recognizer's ONNX exports
// (tests/fixtures/onnx/make_tdt_graphs.py says what each computes): "decoder_joint.onnx" with
// `tokenCount` token logits, "nemo128.onnx" and "encoder.onnx", written into `folder`. False when
// python3-onnx cannot make them.
bool makeTdtExportGraphs(const std::filesystem::path& folder, std::size_t tokenCount);

// A vocab.txt of the exports for `tokenCount` tokens: `pieces` for the first ids, "▁t<id>" for the
// others up to the blank, "<blk>", the last id.
std::string tdtVocabularyText(std::size_t tokenCount, const std::vector<std::string>& pieces);

// Writes the bundle `bundle` with `manifest` and copies `graph` in as the file its mapping names.
std::filesystem::path writeGraphBundle(platform::ModelManifest manifest, const std::filesystem::path& graph,
                                       const std::filesystem::path& bundle);

} // namespace tamsel::testing
