/*
 * Builds up one model manifest in memory and writes it to disk on request. The setters all change
 * the same manifest and return the bundle itself, so calls chain, and a repeated name replaces the
 * earlier entry. Array inputs and outputs go through one helper that fills whichever table it is
 * handed. Both write methods are const, so one description can be written several times, under
 * other names or in both forms.
 */
#include "tests/Support/FakeModelBundle.h"

#include <map>

namespace tamsel::testing {

namespace fs = std::filesystem;
using platform::FeatureDescription;
using platform::FeatureType;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;
using platform::MultiArrayShapeConstraint;
using platform::StateConstraint;

namespace {

// Inputs and outputs are described alike; only their table differs.
void putArrayFeature(std::map<std::string, FeatureDescription>& table, std::string name,
                     MultiArrayDataType dataType, std::vector<std::size_t> shape,
                     MultiArrayShapeConstraint shapeConstraint) {
    FeatureDescription description;
    description.name = name;
    description.type = FeatureType::multiArray;
    description.multiArrayConstraint =
        MultiArrayConstraint{std::move(shape), dataType, std::move(shapeConstraint)};
    // The name was copied into the description above because it is moved into the key here. Adding
    // "targets" twice keeps only the second shape and type.
    table.insert_or_assign(std::move(name), std::move(description));
}

} // namespace

FakeModelBundle& FakeModelBundle::backend(std::string name) {
    manifest_.backend = std::move(name);
    return *this;
}

FakeModelBundle& FakeModelBundle::input(std::string name, MultiArrayDataType dataType,
                                        std::vector<std::size_t> shape,
                                        MultiArrayShapeConstraint shapeConstraint) {
    putArrayFeature(manifest_.description.inputDescriptionsByName, std::move(name), dataType,
                    std::move(shape), std::move(shapeConstraint));
    return *this;
}

FakeModelBundle& FakeModelBundle::output(std::string name, MultiArrayDataType dataType,
                                         std::vector<std::size_t> shape,
                                         MultiArrayShapeConstraint shapeConstraint) {
    putArrayFeature(manifest_.description.outputDescriptionsByName, std::move(name), dataType,
                    std::move(shape), std::move(shapeConstraint));
    return *this;
}

// States carry a constraint type of their own, with a shape and data type but no shape constraint,
// so they cannot go through putArrayFeature.
FakeModelBundle& FakeModelBundle::state(std::string name, MultiArrayDataType dataType,
                                        std::vector<std::size_t> shape) {
    FeatureDescription description;
    description.name = name;
    description.type = FeatureType::state;
    description.stateConstraint = StateConstraint{std::move(shape), dataType};
    manifest_.description.stateDescriptionsByName.insert_or_assign(std::move(name), std::move(description));
    return *this;
}

FakeModelBundle& FakeModelBundle::creatorMetadata(std::string key, std::string value) {
    manifest_.description.metadata.creatorDefined.insert_or_assign(std::move(key), std::move(value));
    return *this;
}

FakeModelBundle& FakeModelBundle::onnx(platform::onnx::OnnxGraphMapping mapping) {
    // Choosing the graph also chooses the back end, so a later backend() call replaces "onnx"
    // while the mapping stays set.
    manifest_.backend = "onnx";
    manifest_.onnx = std::move(mapping);
    return *this;
}

FakeModelBundle& FakeModelBundle::function(std::string name, const FakeModelBundle& features) {
    // A copy, so later changes to `features` do not reach this function. Only the description is
    // taken: its back end, ONNX mapping and own functions are left behind.
    platform::ModelDescription description = features.manifest_.description;
    description.metadata = {};
    // The name is copied before the move below. Adding "a" and then "b" leaves "a" as the default,
    // and a name set earlier through defaultFunction() is kept too.
    if (!manifest_.defaultFunctionName)
        manifest_.defaultFunctionName = name;
    manifest_.functions.insert_or_assign(std::move(name), std::move(description));
    return *this;
}

FakeModelBundle& FakeModelBundle::defaultFunction(std::string name) {
    manifest_.defaultFunctionName = std::move(name);
    return *this;
}

fs::path FakeModelBundle::writeCompiled(const fs::path& folder, const std::string& name) const {
    // The suffix is appended to the string, not set as an extension, so a dot in the name
    // survives: "v1.5" gives "v1.5.mlmodelc".
    const fs::path bundle = folder / (name + ".mlmodelc");
    manifest_.writeBundle(bundle);
    return bundle;
}

fs::path FakeModelBundle::writePackage(const fs::path& folder, const std::string& name) const {
    const fs::path package = folder / (name + ".mlpackage");
    // Missing parents are created as well, and a folder that is already there is no error. The
    // package holds just the description file written next.
    fs::create_directories(package);
    manifest_.writeDescriptionFile(package / platform::ModelManifest::descriptionFileName);
    return package;
}

} // namespace tamsel::testing
