#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tamsel::testing {

// What the model runtime's tests run: graphs generated with Debian's python3-onnx, each with numpy's
// answers beside it (tests/fixtures/onnx/make_graphs.py), and what scripts/install-onnxruntime fetched
// into the build's onnx/ folder (the real Silero VAD graph, and onnxruntime-node as the reference).

// Writes every generated graph into `folder`; false when python3-onnx cannot make them.
bool makeOnnxTestGraphs(const std::filesystem::path& folder);
// Writes "segmentation.onnx", "sortformer.onnx" and "nemotron3.onnx", graphs with the ports of the diarizers'
// exports (tests/fixtures/onnx/make_diarizer_graphs.py says what each computes), into `folder`; false when
// python3-onnx cannot make them.
bool makeDiarizerExportGraphs(const std::filesystem::path& folder);
// A script of tests/fixtures/onnx.
std::filesystem::path onnxFixtureScript(const std::string& name);
// A file or folder that scripts/install-onnxruntime fetched, when it is there.
std::optional<std::filesystem::path> fetchedOnnxFixture(const std::string& name);
// Writes `<folder>/SileroVad.mlmodelc` running the Silero VAD v5 `graph` on its own interface: "input"
// [1, 64 + 512] (the samples before the window, then the window), "output" [1, 1] and the recurrent
// "state" [2, 1, 128] carried from window to window, the sample rate a constant 16000. Returns its path.
std::filesystem::path writeSileroVadBundle(const std::filesystem::path& folder,
                                           const std::filesystem::path& graph);

} // namespace tamsel::testing
