#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/OnnxGraphMapping.h"

namespace platform {

// The data a model bundle carries in place of a compiled network: its interface, its
// metadata and the name of the compiled-in back end that runs it. A compiled bundle is a
// folder ("*.mlmodelc") holding the marker file "coremldata.bin", whose presence makes it a
// bundle, and the description "tamsel-model.json". Nothing in a bundle is ever executed.
//
// Description format (JSON), every size checked before anything is allocated:
//   {"formatVersion": 1, "backend": "<name>" (optional),
//    "metadata": {"author", "shortDescription", "version", "license": text (each optional),
//                 "creatorDefined": {"<key>": "<text>"}} (optional),
//    "inputs": [feature], "outputs": [feature], "states": [state]   (each optional), or
//    "functions": {"<function>": {"inputs", "outputs", "states"}} with "defaultFunction"}
//   feature: {"name", "dataType": "float16"|"float32"|"float64"|"int32", "shape": [sizes, 0 = not fixed],
//             "shapeConstraint": {"type": "enumerated", "shapes": [[sizes]]}
//                              | {"type": "range", "ranges": [[lower, upper or null]]} (optional)}
//   state:   {"name", "dataType", "shape": [sizes]}
// A bundle the "onnx" back end runs also has the member "onnx": its graph and how the interface above
// maps onto it (OnnxGraphMapping.h).
struct ModelManifest {
    static constexpr std::string_view markerFileName = "coremldata.bin";
    static constexpr std::string_view descriptionFileName = "tamsel-model.json";
    static constexpr int formatVersion = 1;
    static constexpr std::size_t maxDescriptionBytes = std::size_t{16} << 20;
    static constexpr std::size_t maxFeatures = 1024;
    static constexpr std::size_t maxEnumeratedShapes = 256;
    static constexpr std::size_t maxNameLength = 256;
    // All state buffers of one function together, since making a state allocates them all.
    static constexpr std::size_t maxStateBytes = std::size_t{1} << 32;

    std::optional<std::string> backend;
    // A plain bundle's interface and metadata; for a multifunction bundle the metadata only.
    ModelDescription description;
    // A multifunction bundle's functions; their metadata is the bundle's.
    std::map<std::string, ModelDescription> functions;
    std::optional<std::string> defaultFunctionName;
    // The graph of a bundle the "onnx" back end runs.
    std::optional<onnx::OnnxGraphMapping> onnx;

    // A bundle whose interface `description` runs on `mapping`'s graph: through the "onnx" back end, or
    // through the adapter `backend` that runs the graph through it.
    static ModelManifest forOnnxGraph(ModelDescription description, onnx::OnnxGraphMapping mapping,
                                      std::string_view backend = onnxBackendName);

    // The interface a load with this function name gets. Throws ModelError.
    ModelDescription descriptionFor(const std::optional<std::string>& functionName,
                                    const std::filesystem::path& bundle) const;
    // The function a load with this function name runs (none for a bundle without functions).
    std::optional<std::string> resolvedFunctionName(const std::optional<std::string>& functionName) const;

    // Throws ModelError::invalidDescription naming `source`.
    static ModelManifest decode(const nlohmann::json& json, const std::filesystem::path& source);
    nlohmann::json encode() const;

    // Reads a description file; throws ModelError::invalidDescription naming `source`.
    static ModelManifest readDescriptionFile(const std::filesystem::path& file,
                                             const std::filesystem::path& source);
    // Checks that `bundle` is a compiled bundle folder and reads its description. Throws ModelError.
    static ModelManifest readBundle(const std::filesystem::path& bundle);
    // Creates the bundle folder (and its parents) with the marker and this description. Throws FileError.
    void writeBundle(const std::filesystem::path& bundle) const;
    // Writes only the description file. Throws FileError.
    void writeDescriptionFile(const std::filesystem::path& file) const;

    friend bool operator==(const ModelManifest&, const ModelManifest&) = default;
};

} // namespace platform
