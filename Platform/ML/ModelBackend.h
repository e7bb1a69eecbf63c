#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/ModelDescription.h"
#include "Platform/ML/ModelState.h"
#include "Platform/ML/OnnxGraphMapping.h"

namespace platform {

// The compiled-in back end that runs a bundle's ONNX graph (its manifest's "onnx" member).
inline constexpr std::string_view onnxBackendName = "onnx";

// What a back end is made for: one load of one bundle (and function).
struct ModelBackendContext {
    std::filesystem::path bundle;
    // The function this load runs: the one asked for or the bundle's default one; none for
    // a bundle without functions.
    std::optional<std::string> functionName;
    ModelDescription description;
    ModelConfiguration configuration;
    // The bundle's graph, for the back end that runs ONNX graphs.
    std::optional<onnx::OnnxGraphMapping> onnx;
};

// The code that computes a model's outputs. Back ends are C++ classes compiled into the
// program and registered by name (ModelBackendRegistry); a bundle only names one.
class ModelBackend {
public:
    virtual ~ModelBackend() = default;

    // One prediction. `inputs` holds exactly the declared inputs, already checked against
    // the description; `state` holds the state buffers (null for a function without states).
    // Returns every declared output, in fresh arrays or in arrays the back end keeps; the
    // runtime checks them and copies them into the caller's output backings. Called for one
    // prediction at a time per loaded model.
    virtual DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                              const ModelState::Buffers* state) = 0;

    // Whether the back end lets outputs be written into caller-provided arrays. Some compiled
    // models refuse them; a prediction with output backings then fails before it runs.
    virtual bool acceptsOutputBackings() const { return true; }
};

// Makes a back end for one load; may throw to refuse the bundle.
using ModelBackendFactory = std::function<std::unique_ptr<ModelBackend>(const ModelBackendContext&)>;

} // namespace platform
