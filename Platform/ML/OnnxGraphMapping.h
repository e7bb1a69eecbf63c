#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/ML/OnnxElementTypes.h"

namespace platform::onnx {

// How a bundle run by the "onnx" back end maps its interface onto its graph's: the member "onnx" of
// the bundle's description.
//
//   {"graph": {"path": "<file in the bundle>", "bytes": <size, optional>},
//    "dataFiles": [{"path", "bytes"}]                        (weights stored beside the graph, optional),
//    "threads": 1 to 64                                      (threads of one prediction, optional),
//    "inputs":  {"<bundle input>":  {"name": "<graph input>", "dataType": "<graph type>"}},
//    "outputs": {"<bundle output>": {"name": "<graph output>", "dataType": "<graph type>"}},
//    "states":  {"<bundle state>":  {"input": "<graph input>", "output": "<graph output>",
//                                    "dataType": "<graph type>"}},
//    "constants": {"<graph input>": {"dataType", "shape": [sizes], "values": [numbers]}}}
//
// A bundle port the mapping does not list is the graph port of the same name; a data type left out is
// the graph's own. Graph types: float16, float32, float64, int32, int64. Paths are relative to the
// bundle and may not leave it.
struct OnnxGraphFile {
    std::string path;
    std::optional<std::uint64_t> byteCount;

    friend bool operator==(const OnnxGraphFile&, const OnnxGraphFile&) = default;
};

struct OnnxPortMapping {
    std::optional<std::string> graphName;
    std::optional<ElementType> graphType;

    friend bool operator==(const OnnxPortMapping&, const OnnxPortMapping&) = default;
};

// A bundle state is one graph input and one graph output, carried from one prediction to the next.
struct OnnxStateMapping {
    std::string graphInput;
    std::string graphOutput;
    std::optional<ElementType> graphType;

    friend bool operator==(const OnnxStateMapping&, const OnnxStateMapping&) = default;
};

// A graph input the bundle does not expose, given the same value at every prediction.
struct OnnxConstant {
    ElementType type = ElementType::float32;
    std::vector<std::size_t> shape;
    std::vector<double> values;

    friend bool operator==(const OnnxConstant&, const OnnxConstant&) = default;
};

struct OnnxGraphMapping {
    static constexpr std::size_t maxConstantValues = 4096;
    static constexpr int maxThreads = 64;

    OnnxGraphFile graph;
    std::vector<OnnxGraphFile> dataFiles;
    std::optional<int> threads;
    std::map<std::string, OnnxPortMapping> inputs;
    std::map<std::string, OnnxPortMapping> outputs;
    std::map<std::string, OnnxStateMapping> states;
    std::map<std::string, OnnxConstant> constants;

    // The graph port a bundle input or output runs on.
    std::string graphInputName(const std::string& bundleInput) const;
    std::string graphOutputName(const std::string& bundleOutput) const;

    // Reads the member "onnx"; throws ModelError::invalidDescription naming `source`.
    static OnnxGraphMapping decode(const nlohmann::json& json, const std::filesystem::path& source);
    nlohmann::json encode() const;

    friend bool operator==(const OnnxGraphMapping&, const OnnxGraphMapping&) = default;
};

} // namespace platform::onnx
