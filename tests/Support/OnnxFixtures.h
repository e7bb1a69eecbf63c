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
// A script of tests/fixtures/onnx.
std::filesystem::path onnxFixtureScript(const std::string& name);
// A file or folder that scripts/install-onnxruntime fetched, when it is there.
std::optional<std::filesystem::path> fetchedOnnxFixture(const std::string& name);

} // namespace tamsel::testing
