#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/ModelManifest.h"

namespace tamsel::testing {

// Describes a model bundle for a test and writes it to disk, as a compiled bundle or as a
// source package for the compile step.
//
//   auto bundle = FakeModelBundle()
//                     .backend(backend.name())
//                     .input("targets", MultiArrayDataType::int32, {1, 1})
//                     .output("token_id", MultiArrayDataType::int32, {1, 1, 1})
//                     .writeCompiled(directory.path(), "Joint");
class FakeModelBundle {
public:
    // The back end that runs the bundle; without one the bundle only describes itself.
    FakeModelBundle& backend(std::string name);
    FakeModelBundle& input(std::string name, platform::MultiArrayDataType dataType,
                           std::vector<std::size_t> shape,
                           platform::MultiArrayShapeConstraint shapeConstraint = {});
    FakeModelBundle& output(std::string name, platform::MultiArrayDataType dataType,
                            std::vector<std::size_t> shape,
                            platform::MultiArrayShapeConstraint shapeConstraint = {});
    FakeModelBundle& state(std::string name, platform::MultiArrayDataType dataType,
                           std::vector<std::size_t> shape);
    FakeModelBundle& creatorMetadata(std::string key, std::string value);
    // Runs the bundle on an ONNX graph with this mapping (the graph files are the test's to put there).
    FakeModelBundle& onnx(platform::onnx::OnnxGraphMapping mapping);
    // Makes the bundle a multifunction bundle with one more function, whose inputs, outputs
    // and states are those of `features`. The first function added is the default one.
    FakeModelBundle& function(std::string name, const FakeModelBundle& features);
    FakeModelBundle& defaultFunction(std::string name);

    const platform::ModelManifest& manifest() const { return manifest_; }

    // Writes `<folder>/<name>.mlmodelc` and returns its path.
    std::filesystem::path writeCompiled(const std::filesystem::path& folder, const std::string& name) const;
    // Writes `<folder>/<name>.mlpackage` and returns its path.
    std::filesystem::path writePackage(const std::filesystem::path& folder, const std::string& name) const;

private:
    platform::ModelManifest manifest_;
};

} // namespace tamsel::testing
