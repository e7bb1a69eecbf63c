#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::onnx {

// A self-contained graph file rewritten so that its large weights are read by the runtime from their
// own byte ranges in that file, as external data, instead of being parsed out of it. The runtime then
// never holds the parsed weights and its own copy of them at once, which for a graph of hundreds of
// megabytes nearly doubled the memory a load took.
//
// `file` is the graph's bytes and `fileName` its name in its folder (what the rewritten graph names as
// the weights' location; the runtime is told the folder). Weights of at least `minimumBytes` are moved
// out. Returns the rewritten graph, or nothing when the file holds no such weights, already keeps weights
// in another file, or is not laid out as a graph file should be: the caller then loads the file as it
// stands, and the runtime judges it. Only the top-level graph's initializers move; everything else is
// copied byte for byte.
std::optional<std::string> graphWithWeightsInPlace(std::string_view file, std::string_view fileName,
                                                   std::size_t minimumBytes);

} // namespace platform::onnx
