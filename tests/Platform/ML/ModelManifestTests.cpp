/*
 * Tests how a model bundle's JSON description becomes a ModelManifest and back again. Decoding
 * fills the feature descriptions, states and the optional graph mapping, and encoding must give a
 * description that decodes to an equal manifest. Further tests ask the decoded constraints which
 * shapes they accept, feed in descriptions that break the format or its bounds, and read bundles
 * from disk where the marker file or the description is missing or damaged. Failures arrive as
 * ModelError, and the tests tell them apart by code.
 */
#include "Platform/ML/ModelManifest.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/ModelError.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using nlohmann::json;
using platform::ModelError;
using platform::ModelManifest;
using platform::MultiArrayDataType;
using platform::MultiArrayShapeConstraint;
using Shape = std::vector<std::size_t>;

// Covers the three kinds of input shape: "audio" lists its allowed shapes, "length" has no
// constraint and is fixed, and "frames" gives a range per dimension, where null means no upper
// limit. A 0 in a default shape marks a dimension whose size is open. The "config" value is JSON
// kept as a plain string, so it must survive with its quotes and spacing.
const char* const fullDescription = R"({
    "formatVersion": 1,
    "backend": "tdt-joint",
    "metadata": {"author": "Ravensk", "version": "3", "creatorDefined": {"config": "{\"chunk_size\": 10}"}},
    "inputs": [
        {"name": "audio", "dataType": "float32", "shape": [1, 160000],
         "shapeConstraint": {"type": "enumerated", "shapes": [[1, 16000], [1, 160000]]}},
        {"name": "length", "dataType": "int32", "shape": [1]},
        {"name": "frames", "dataType": "float16", "shape": [1, 0],
         "shapeConstraint": {"type": "range", "ranges": [[1, 1], [1, null]]}}
    ],
    "outputs": [{"name": "logits", "dataType": "float32", "shape": [1, 0, 1025]}],
    "states": [{"name": "k_cache0", "dataType": "float16", "shape": [512, 1024]}]
})";

TEST(ModelManifestTest, DecodesEveryPartOfADescriptionAndEncodesItBack) {
    // The second argument is only a label for error messages; decoding again below under another
    // label still gives an equal manifest.
    const auto manifest = ModelManifest::decode(json::parse(fullDescription), "Joint.mlmodelc");
    EXPECT_EQ(manifest.backend, "tdt-joint");
    const auto& description = manifest.description;
    EXPECT_EQ(description.metadata.author, "Ravensk");
    EXPECT_EQ(description.metadata.creatorDefined.at("config"), "{\"chunk_size\": 10}");

    // The constraint is optional in a feature description, so the dereference relies on the
    // feature being an array.
    const auto& audio = *description.inputDescriptionsByName.at("audio").multiArrayConstraint;
    EXPECT_EQ(audio.dataType, MultiArrayDataType::float32);
    EXPECT_EQ(audio.shapeConstraint.type, MultiArrayShapeConstraint::Type::enumerated);
    EXPECT_EQ(audio.shapeConstraint.enumeratedShapes, (std::vector<Shape>{{1, 16000}, {1, 160000}}));
    const auto& frames = *description.inputDescriptionsByName.at("frames").multiArrayConstraint;
    EXPECT_EQ(frames.shapeConstraint.sizeRangeForDimension[1].lowerBound, 1u);
    // The null in [1, null] becomes an absent upper bound, not a zero or a very large number.
    EXPECT_FALSE(frames.shapeConstraint.sizeRangeForDimension[1].upperBound);
    EXPECT_EQ(description.outputDescriptionsByName.at("logits").multiArrayConstraint->shape,
              (Shape{1, 0, 1025}));
    // A state keeps its shape in a constraint type of its own, apart from the one used for inputs
    // and outputs.
    const auto& state = *description.stateDescriptionsByName.at("k_cache0").stateConstraint;
    EXPECT_EQ(state.bufferShape, (Shape{512, 1024}));

    EXPECT_EQ(ModelManifest::decode(manifest.encode(), "again"), manifest);
}

TEST(ModelManifestTest, AGraphMappingDecodesAndEncodesBack) {
    // The "onnx" part maps the names and types of the description to those inside the graph. It
    // overrides only what differs: "audio" gets another name, "length" another element type, and a
    // state gets one graph name for reading and another for writing.
    const auto manifest = ModelManifest::decode(json::parse(R"({
        "formatVersion": 1, "backend": "onnx",
        "inputs": [{"name": "audio", "dataType": "float32", "shape": [1, 0]},
                   {"name": "length", "dataType": "int32", "shape": [1]}],
        "outputs": [{"name": "encoded", "dataType": "float32", "shape": [1, 1024, 0]}],
        "states": [{"name": "cache", "dataType": "float16", "shape": [2, 1, 128]}],
        "onnx": {"graph": {"path": "graphs/encoder.onnx", "bytes": 1234},
                 "dataFiles": [{"path": "graphs/encoder.onnx.data", "bytes": 99}],
                 "threads": 4,
                 "inputs": {"audio": {"name": "audio_signal"}, "length": {"dataType": "int64"}},
                 "outputs": {"encoded": {"name": "outputs", "dataType": "float32"}},
                 "states": {"cache": {"input": "state", "output": "stateN", "dataType": "float32"}},
                 "constants": {"sr": {"dataType": "int64", "shape": [], "values": [16000]}}}
    })"),
                                                "Encoder.mlmodelc");
    // Later lines dereference the mapping, so the test must stop here if it was not decoded.
    ASSERT_TRUE(manifest.onnx);
    const auto& mapping = *manifest.onnx;
    EXPECT_EQ(mapping.graph.path, "graphs/encoder.onnx");
    EXPECT_EQ(mapping.graph.byteCount, 1234u);
    EXPECT_EQ(mapping.threads, 4);
    EXPECT_EQ(mapping.graphInputName("audio"), "audio_signal");
    // The entry for "length" gives a type but no name, so the name from the description is used
    // for the graph as well.
    EXPECT_EQ(mapping.graphInputName("length"), "length");
    EXPECT_EQ(mapping.inputs.at("length").graphType, platform::onnx::ElementType::int64);
    EXPECT_EQ(mapping.states.at("cache").graphOutput, "stateN");
    // The empty shape describes a scalar, which takes exactly one value. Values are held as double
    // even though this constant is int64.
    EXPECT_EQ(mapping.constants.at("sr").values, std::vector<double>{16000});
    EXPECT_EQ(ModelManifest::decode(manifest.encode(), "again"), manifest);
}

TEST(ModelManifestTest, ShapeConstraintsAcceptWhatTheyDescribe) {
    const auto manifest = ModelManifest::decode(json::parse(fullDescription), "Joint.mlmodelc");
    const auto& inputs = manifest.description.inputDescriptionsByName;
    // Refers to inputs inside the manifest, so the manifest has to outlive the lambda.
    const auto accepts = [&](const char* name, Shape shape) {
        return inputs.at(name).multiArrayConstraint->accepts(shape);
    };
    EXPECT_TRUE(accepts("audio", {1, 16000}));
    // Enumerated shapes must match exactly; a size between two listed ones, such as 16001, is
    // refused.
    EXPECT_FALSE(accepts("audio", {1, 16001}));
    EXPECT_TRUE(accepts("length", {1}));
    // The number of dimensions counts too: {1, 1} holds one element like {1} but is refused.
    EXPECT_FALSE(accepts("length", {1, 1}));
    // The ranges are [1, 1] and [1, null]: {1, 7} fits, {2, 7} breaks the first one, and {1, 0}
    // falls below the lower bound of the second. The 0 in the default shape therefore doesn't
    // allow an empty dimension here.
    EXPECT_TRUE(accepts("frames", {1, 7}));
    EXPECT_FALSE(accepts("frames", {2, 7}));
    EXPECT_FALSE(accepts("frames", {1, 0}));
    const auto& logits = *manifest.description.outputDescriptionsByName.at("logits").multiArrayConstraint;
    EXPECT_TRUE(logits.accepts(Shape{1, 37, 1025})); // a 0 in the default shape is free
    // Only the middle dimension is open; the last must still be 1025.
    EXPECT_FALSE(logits.accepts(Shape{1, 37, 1024}));
}

TEST(ModelManifestTest, RejectsDescriptionsOutsideTheFormatOrItsBounds) {
    // Wraps a feature in an otherwise minimal description, so that the feature is the only thing
    // that can be refused. The back end may be left out, but an empty name for it is an error.
    const auto withInput = [](const std::string& feature) {
        return R"({"formatVersion": 1, "inputs": [)" + feature + "]}";
    };
    // Each text breaks one rule. Some sit just beyond a bound: 17 dimensions, a size of 2^30 + 1,
    // or 65536 * 65536 = 2^32 elements. The two float64 states take 2^32 bytes plus 8. Open sizes
    // are allowed for inputs but not for states, which need a real buffer. Functions need a
    // default that names one of them and can't stand beside top-level inputs. A graph path may not
    // climb out with "..", and constants must supply as many values as their shape asks for,
    // within the range of their type.
    const std::string cases[] = {
        "[]",
        R"({"inputs": []})",
        R"({"formatVersion": 2})",
        R"({"formatVersion": 1, "backend": ""})",
        withInput(R"({"dataType": "float32", "shape": [1]})"),
        withInput(R"({"name": "", "dataType": "float32", "shape": [1]})"),
        withInput(R"({"name": "x", "dataType": "double", "shape": [1]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [-1]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1.5]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1073741825]})"),
        // Each size is allowed, their product is not.
        withInput(R"({"name": "x", "dataType": "float32", "shape": [65536, 65536]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [18446744073709551615]})"),
        withInput(
            R"({"name": "x", "dataType": "float32", "shape": [1]}, {"name": "x", "dataType": "int32", "shape": [1]})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1, 2],
                     "shapeConstraint": {"type": "enumerated", "shapes": [[1, 2, 3]]}})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1, 2],
                     "shapeConstraint": {"type": "enumerated", "shapes": []}})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1],
                     "shapeConstraint": {"type": "range", "ranges": [[4, 2]]}})"),
        withInput(R"({"name": "x", "dataType": "float32", "shape": [1],
                     "shapeConstraint": {"type": "flexible"}})"),
        R"({"formatVersion": 1, "states": [{"name": "s", "dataType": "float16", "shape": [0]}]})",
        // Each buffer is allowed, together they are not.
        R"({"formatVersion": 1, "states": [{"name": "a", "dataType": "float64", "shape": [536870912]},
                                          {"name": "b", "dataType": "float64", "shape": [1]}]})",
        R"({"formatVersion": 1, "metadata": {"creatorDefined": {"config": 5}}})",
        R"({"formatVersion": 1, "functions": {"prefill": {}}})",
        R"({"formatVersion": 1, "functions": {"prefill": {}}, "defaultFunction": "generate"})",
        R"({"formatVersion": 1, "functions": {"prefill": {}}, "defaultFunction": "prefill", "inputs": []})",
        R"({"formatVersion": 1, "onnx": {}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": ""}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "a/../../b.onnx"}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx", "bytes": -1}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"}, "threads": 0}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"}, "inputs": {"x": {"dataType": "bool"}}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"}, "states": {"s": {"input": "h"}}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"},
            "constants": {"sr": {"dataType": "int64", "shape": [2], "values": [1]}}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"},
            "constants": {"sr": {"dataType": "int32", "shape": [1], "values": [4294967296]}}}})",
        R"({"formatVersion": 1, "onnx": {"graph": {"path": "g.onnx"},
            "constants": {"sr": {"dataType": "float32", "shape": [4097], "values": []}}}})",
    };
    for (const auto& text : cases) {
        try {
            ModelManifest::decode(json::parse(text), "Bad.mlmodelc");
            // Reached only when decoding returned. An exception of another type would leave the
            // loop and fail the test as well.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ModelError& error) {
            EXPECT_EQ(error.code(), ModelError::Code::invalidDescription) << text;
            // The label passed to decode has to appear in the message, so that a user can tell
            // which bundle is at fault.
            EXPECT_NE(error.description().find("Bad.mlmodelc"), std::string::npos) << error.description();
        }
    }
}

TEST(ModelManifestTest, ReadsOnlyFoldersWithTheMarkerAndABoundedDescription) {
    tamsel::testing::TemporaryDirectory directory;
    const auto bundle = directory.path() / "Encoder.mlmodelc";
    // Reads the bundle anew on each call, so the same lambda reports the state of the folder after
    // every change below.
    const auto codeOf = [&] {
        try {
            ModelManifest::readBundle(bundle);
        } catch (const ModelError& error) {
            return error.code();
        }
        ADD_FAILURE() << "read";
        // Needed only so that the lambda returns something; the recorded failure is what counts,
        // and no check in this test expects this code.
        return ModelError::Code::compileFailed;
    };
    EXPECT_EQ(codeOf(), ModelError::Code::bundleNotFound);

    // Even a default manifest is complete enough to be written and read back as equal.
    ModelManifest manifest;
    manifest.writeBundle(bundle);
    EXPECT_EQ(ModelManifest::readBundle(bundle), manifest);

    // The description is still there and valid, so the missing marker alone makes this an invalid
    // bundle.
    std::filesystem::remove(bundle / ModelManifest::markerFileName);
    EXPECT_EQ(codeOf(), ModelError::Code::invalidBundle);

    // The marker is put back first, otherwise its absence would be reported before the description
    // is looked at. The parser's own error must not get out; it arrives as an invalid description.
    std::ofstream(bundle / ModelManifest::markerFileName).put('\0');
    std::ofstream(bundle / ModelManifest::descriptionFileName) << "{not json";
    EXPECT_EQ(codeOf(), ModelError::Code::invalidDescription);

    // Growing the file fills it with zero bytes, which makes it one byte longer than the limit
    // without writing the data by hand.
    std::filesystem::resize_file(bundle / ModelManifest::descriptionFileName,
                                 ModelManifest::maxDescriptionBytes + 1);
    EXPECT_EQ(codeOf(), ModelError::Code::invalidDescription);
}

} // namespace
