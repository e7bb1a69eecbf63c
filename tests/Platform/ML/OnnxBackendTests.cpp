/*
 * Runs small generated ONNX graphs through the model loader and compares the results with
 * reference tensors stored as JSON beside the graphs. The graphs are made once for the suite; a
 * test then describes ports and a graph mapping, has them written as a compiled bundle with the
 * needed files copied in, loads that and predicts. Failure tests spoil one part of this route and
 * check the message, usually with the error code, which shows the stage that refused. The last two
 * tests work on the runtime object directly, because there the library itself is absent at first.
 */
#include "Platform/ML/Onnx/OnnxBackend.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/ML/Onnx/OnnxWeightsInPlace.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::ModelConfiguration;
using platform::ModelError;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::onnx::ElementType;
using platform::onnx::OnnxGraphMapping;
using platform::onnx::OnnxPortMapping;
using platform::onnx::OnnxStateMapping;
using tamsel::testing::FakeModelBundle;
using tamsel::testing::TemporaryDirectory;
using Shape = std::vector<std::size_t>;

// Builds a dense array from a JSON tensor with a "shape" and a flat list of "values" in row-major
// order. The numbers pass through double and setNumber converts them to the requested type, so one
// reference tensor can serve ports of different types.
std::shared_ptr<MultiArray> arrayOf(const json& tensor, MultiArrayDataType type) {
    auto array = MultiArray::make(tensor.at("shape").get<Shape>(), type);
    const auto& values = tensor.at("values");
    for (std::size_t i = 0; i < values.size(); ++i) {
        array->setNumber(i, values[i].get<double>());
    }
    return array;
}

// Every element of `array` within `tolerance` of the expected tensor, which has its shape.
void expectNear(const MultiArray& array, const json& expected, double tolerance, const std::string& name) {
    // The shape comes first because the loop indexes the array by the expected values. A fatal
    // assertion in a helper returns from the helper alone, so the calling test goes on to its
    // later comparisons.
    ASSERT_EQ(array.shape(), expected.at("shape").get<Shape>()) << name;
    const auto& values = expected.at("values");
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_NEAR(array.number(i), values[i].get<double>(), tolerance) << name << " element " << i;
    }
}

std::size_t threadsOfThisProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

// Processor time of the whole process, summed over its threads: a sleeping thread adds nothing,
// and two busy ones add about two seconds per second.
double processorSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Names the graph file and nothing else. Ports left out of the mapping run on the graph tensors of
// their own names, and without a byte count the file's size is not compared with a declared one.
OnnxGraphMapping graphMapping(const std::string& file) {
    OnnxGraphMapping mapping;
    mapping.graph.path = file;
    return mapping;
}

// Shares one directory of generated graphs between the tests, while a test gets its own directory_
// for bundles, so a bundle spoiled by one test cannot reach another.
class OnnxBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        graphs_ = new TemporaryDirectory();
        made_ = tamsel::testing::makeOnnxTestGraphs(graphs_->path());
    }
    static void TearDownTestSuite() {
        delete graphs_;
        graphs_ = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(made_) << "python3-onnx could not make the test graphs"; }

    static fs::path graph(const std::string& name) { return graphs_->path() / name; }
    // Reads the JSON file that goes with a graph: a list of cases, with "inputs" and "outputs"
    // keyed by the graph's own tensor names, not by the bundle's port names.
    static json cases(const std::string& name) {
        return json::parse(tamsel::testing::readFile(graph(name + ".json")));
    }

    // Writes a bundle with these features whose graph is the generated graph `name`, copied in with the
    // data files the mapping names.
    fs::path bundle(FakeModelBundle features, const std::string& name, OnnxGraphMapping mapping) {
        features.onnx(mapping);
        const fs::path written = features.writeCompiled(directory_.path(), name + std::to_string(count_++));
        std::vector<std::string> files{mapping.graph.path};
        for (const auto& data : mapping.dataFiles) {
            files.push_back(data.path);
        }
        for (const auto& file : files) {
            // Names without a generated file are skipped and are no error: a test can map "g.onnx"
            // and put its own bytes there, or leave it missing.
            if (fs::exists(graph(file))) {
                fs::copy_file(graph(file), written / file);
            }
        }
        return written;
    }

    // Runs the body and returns the description of the ModelError it throws, storing its code when
    // asked. Other exceptions pass through. If nothing is thrown the test is marked failed, the
    // text is empty and the caller's code keeps its old value.
    static std::string failureOf(const std::function<void()>& body, ModelError::Code* code = nullptr) {
        try {
            body();
        } catch (const ModelError& error) {
            if (code != nullptr) {
                *code = error.code();
            }
            return error.description();
        }
        ADD_FAILURE() << "no ModelError";
        return {};
    }

    // The matmul_add graph (x [?, 4] to y [?, 3]) with a bundle of these ports.
    fs::path matmulBundle(MultiArrayDataType inputType = MultiArrayDataType::float32,
                          Shape inputShape = {0, 4},
                          OnnxGraphMapping mapping = graphMapping("matmul_add.onnx")) {
        // A size of 0 leaves that axis open, so {0, 4} takes any number of rows of 4 and agrees
        // with the graph's [?, 4]. The defaults fit the graph; a caller can override one side to
        // provoke a mismatch.
        return bundle(FakeModelBundle()
                          .input("x", inputType, std::move(inputShape))
                          .output("y", MultiArrayDataType::float32, {0, 3}),
                      "MatMul", std::move(mapping));
    }

    TemporaryDirectory directory_;
    int count_ = 0;
    // Held by pointer so the directory lives from SetUpTestSuite to TearDownTestSuite, across the
    // separate fixture objects gtest makes for the tests.
    static inline TemporaryDirectory* graphs_ = nullptr;
    static inline bool made_ = false;
};

TEST_F(OnnxBackendTest, MatMulAndAddOverAnAxisThatIsNotFixedMatchNumpy) {
    auto model = Model::load(matmulBundle());
    for (const auto& entry : cases("matmul_add")) {
        auto x = arrayOf(entry["inputs"]["x"], MultiArrayDataType::float32);
        auto outputs = model->prediction(DictionaryFeatureProvider({{"x", x}}));
        expectNear(*outputs.multiArray("y"), entry["outputs"]["y"], 1e-5, "y");

        // The same rows with a gap after each: the back end makes one dense copy for the runtime.
        const std::size_t rows = x->shape()[0];
        // Rows of 4 inside rows of 6: element (1, 0) of the view sits at 6 instead of 4. Reading
        // this memory as dense would take the two zeros after a row as data and shift the rows
        // that follow, so the second comparison would fail.
        auto padded = MultiArray::make({rows, 6}, MultiArrayDataType::float32);
        auto strided = MultiArray::view(*padded, 0, {rows, 4}, {6, 1});
        for (std::size_t i = 0; i < x->count(); ++i) {
            strided->setNumber(i, x->number(i));
        }
        auto again = model->prediction(DictionaryFeatureProvider({{"x", strided}}));
        expectNear(*again.multiArray("y"), entry["outputs"]["y"], 1e-5, "y from strided rows");
    }
}

TEST_F(OnnxBackendTest, LstmStatesAreCarriedAcrossPredictions) {
    OnnxGraphMapping mapping = graphMapping("lstm.onnx");
    // The graph takes "h" and returns "h_next"; the state joins them, so what one prediction
    // returns as "h_next" is fed as "h" to the next. The caller passes x alone.
    mapping.states["hidden"] = OnnxStateMapping{"h", "h_next", std::nullopt};
    mapping.states["cell"] = OnnxStateMapping{"c", "c_next", std::nullopt};
    mapping.outputs["hiddenOut"] = OnnxPortMapping{"h_next", std::nullopt};
    auto model = Model::load(bundle(FakeModelBundle()
                                        .input("x", MultiArrayDataType::float32, {1, 1, 3})
                                        .output("hiddenOut", MultiArrayDataType::float32, {1, 1, 4})
                                        .state("hidden", MultiArrayDataType::float32, {1, 1, 4})
                                        .state("cell", MultiArrayDataType::float32, {1, 1, 4}),
                                    "Lstm", mapping));
    // One state object lives across the loop. The expected values of steps 2 and 3 depend on the
    // steps before them, so making it anew inside the loop or reordering the cases would break the
    // comparison.
    auto state = model->makeState();
    int step = 0;
    for (const auto& entry : cases("lstm")) {
        auto outputs = model->prediction(
            DictionaryFeatureProvider({{"x", arrayOf(entry["inputs"]["x"], MultiArrayDataType::float32)}}),
            *state);
        const std::string name = "step " + std::to_string(++step);
        expectNear(*outputs.multiArray("hiddenOut"), entry["outputs"]["h_next"], 1e-5, name);
        state->withMultiArray(
            "cell", [&](MultiArray& cell) { expectNear(cell, entry["outputs"]["c_next"], 1e-5, name); });
        state->withMultiArray("hidden", [&](MultiArray& hidden) {
            expectNear(hidden, entry["outputs"]["h_next"], 1e-5, name);
        });
    }
    // An empty or shortened case file would otherwise pass with fewer comparisons.
    EXPECT_EQ(step, 3);
}

TEST_F(OnnxBackendTest, Int32PortsRunOnInt64TensorsExactly) {
    auto features = FakeModelBundle()
                        .input("tokens", MultiArrayDataType::int32, {1, 0})
                        .output("next", MultiArrayDataType::int32, {1, 0});
    // The graph also has an output "scaled" that this bundle does not declare. It overflows int32
    // for these same tokens, as the second half shows, but an undeclared output does not fail the
    // prediction.
    auto model = Model::load(bundle(features, "Integers", graphMapping("integers.onnx")));
    const json entry = cases("integers").at(0);
    auto outputs = model->prediction(DictionaryFeatureProvider(
        {{"tokens", arrayOf(entry["inputs"]["tokens"], MultiArrayDataType::int32)}}));
    expectNear(*outputs.multiArray("next"), entry["outputs"]["next"], 0, "next");

    // tokens × 2^40 fits no int32: the prediction fails rather than give wrapped numbers.
    auto scaled = Model::load(bundle(FakeModelBundle()
                                         .input("tokens", MultiArrayDataType::int32, {1, 0})
                                         .output("scaled", MultiArrayDataType::int32, {1, 0}),
                                     "Scaled", graphMapping("integers.onnx")));
    ModelError::Code code{};
    // Token 1 would give 1099511627776 against an int32 limit of 2147483647. Keeping the low 32
    // bits would turn such a product into 0, a believable number, so the range has to be checked
    // before narrowing.
    const std::string failure = failureOf(
        [&] {
            scaled->prediction(DictionaryFeatureProvider(
                {{"tokens", arrayOf(entry["inputs"]["tokens"], MultiArrayDataType::int32)}}));
        },
        &code);
    EXPECT_EQ(code, ModelError::Code::predictionFailed);
    EXPECT_NE(failure.find("the graph's output \"scaled\" holds a value beyond int32"), std::string::npos)
        << failure;
}

TEST_F(OnnxBackendTest, Float16TensorsTakeFloat16AndFloat32Ports) {
    const json entry = cases("halves").at(0);
    // Both port types run on the same half-precision graph. A half is exactly representable as a
    // float32, so widening and narrowing back lose nothing and the comparison allows no error.
    for (auto type : {MultiArrayDataType::float16, MultiArrayDataType::float32}) {
        auto model = Model::load(bundle(FakeModelBundle().input("x", type, {2, 3}).output("y", type, {2, 3}),
                                        "Halves", graphMapping("halves.onnx")));
        auto outputs =
            model->prediction(DictionaryFeatureProvider({{"x", arrayOf(entry["inputs"]["x"], type)}}));
        expectNear(*outputs.multiArray("y"), entry["outputs"]["y"], 0,
                   std::string(platform::MultiArrayDataType(type).name()));
    }
}

TEST_F(OnnxBackendTest, ASessionStartsNoMoreThreadsThanItsConfigurationSaysAndRestsAfterAPrediction) {
    const json entry = cases("mlp").at(0);
    auto x = arrayOf(entry["inputs"]["x"], MultiArrayDataType::float32);
    const fs::path written = bundle(FakeModelBundle()
                                        .input("x", MultiArrayDataType::float32, {16, 256})
                                        .output("z4", MultiArrayDataType::float32, {16, 256}),
                                    "Mlp", graphMapping("mlp.onnx"));
    for (int threads : {1, 3}) {
        // Taken before the load, so the difference counts the threads this session starts; the
        // model of the previous round has been destroyed by then.
        const std::size_t before = threadsOfThisProcess();
        ModelConfiguration configuration;
        configuration.threadCount = threads;
        auto model = Model::load(written, configuration);
        for (int run = 0; run < 20; ++run) {
            auto outputs = model->prediction(DictionaryFeatureProvider({{"x", x}}));
            if (run == 0) {
                expectNear(*outputs.multiArray("z4"), entry["outputs"]["z4"], 1e-4, "z4");
            }
        }
        const std::size_t added = threadsOfThisProcess() - before;
        EXPECT_LE(added, static_cast<std::size_t>(threads)) << threads << " threads asked for";

        // Idle threads that spun would burn most of a core for a while after each prediction.
        const double start = processorSeconds();
        // This thread sleeps, so the processor time in this span comes from the others. One
        // spinning thread would use close to 0.2 s, ten times the 0.02 s allowed.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const double used = processorSeconds() - start;
        std::printf("%d threads asked for: %zu started, %.1f ms of processor time in the 200 ms after\n",
                    threads, added, used * 1e3);
        EXPECT_LT(used, 0.02) << threads << " threads asked for";
    }
}

TEST_F(OnnxBackendTest, WeightsInASeparateDataFileAreFoundBesideTheGraph) {
    OnnxGraphMapping mapping = graphMapping("external_weights.onnx");
    // An ONNX graph names its data file by a path relative to itself, so both must end up in the
    // same directory; listing the file here makes bundle() copy it next to the graph.
    mapping.dataFiles.push_back(
        {"external_weights.onnx.data", fs::file_size(graph("external_weights.onnx.data"))});
    auto model = Model::load(matmulBundle(MultiArrayDataType::float32, {0, 4}, mapping));
    for (const auto& entry : cases("external_weights")) {
        auto outputs = model->prediction(
            DictionaryFeatureProvider({{"x", arrayOf(entry["inputs"]["x"], MultiArrayDataType::float32)}}));
        expectNear(*outputs.multiArray("y"), entry["outputs"]["y"], 1e-5, "y");
    }
}

// A large graph is loaded with its weights read from their places in the file: the rewritten graph, beside
// the original, gives the original's answers, and files it cannot rewrite are left to the runtime.
TEST_F(OnnxBackendTest, WeightsReadInPlaceFromTheGraphFileGiveTheSameAnswers) {
    const std::string original = tamsel::testing::readFile(graph("mlp.onnx"));
    // The second argument is the name under which the rewritten graph refers to the original file,
    // and 1024 is the size in bytes that decides which weights move. A matrix of 256 x 256 floats
    // takes 262144 bytes, far above it.
    const std::optional<std::string> rewritten =
        platform::onnx::graphWithWeightsInPlace(original, "mlp.onnx", 1024);
    ASSERT_TRUE(rewritten);
    // Five 256 x 256 weight matrices moved out; the biases (1 KiB each) stay.
    EXPECT_LT(rewritten->size() + 5 * 256 * 256 * 4, original.size() + 4096);
    // Written among the generated graphs because bundle() looks there for files to copy.
    tamsel::testing::writeFile(graph("mlp_in_place.onnx"), *rewritten);
    OnnxGraphMapping mapping = graphMapping("mlp_in_place.onnx");
    // The original graph file now doubles as the data file. The weights are found by their
    // positions in it, so it has to stay byte for byte the file that was rewritten.
    mapping.dataFiles.push_back({"mlp.onnx", original.size()});
    auto model = Model::load(bundle(FakeModelBundle()
                                        .input("x", MultiArrayDataType::float32, {16, 256})
                                        .output("z4", MultiArrayDataType::float32, {16, 256}),
                                    "Mlp", mapping));
    const json entry = cases("mlp").at(0);
    auto outputs = model->prediction(
        DictionaryFeatureProvider({{"x", arrayOf(entry["inputs"]["x"], MultiArrayDataType::float32)}}));
    expectNear(*outputs.multiArray("z4"), entry["outputs"]["z4"], 1e-3, "z4");

    const std::string external = tamsel::testing::readFile(graph("external_weights.onnx"));
    const std::vector<std::pair<std::string, std::string>> untouched{
        {"nothing", ""},
        {"a graph cut short", original.substr(0, original.size() / 2)},
        {"a length past the end", std::string("\x3a\xff\xff\xff\x0f", 5)},
        {"a varint that never ends", std::string(12, '\xff')},
        {"weights all below the size", original},
        {"weights already in a data file", external},
    };
    for (const auto& [what, bytes] : untouched) {
        // A limit of 1 << 20 is 1048576 bytes, above the 262144 of a matrix, so a well-formed
        // graph has nothing to move. The other entries use a low limit of 16, which leaves their
        // bytes as the cause.
        EXPECT_FALSE(platform::onnx::graphWithWeightsInPlace(
            bytes, "graph.onnx", what == "weights all below the size" ? 1 << 20 : 16))
            << what;
    }
}

TEST_F(OnnxBackendTest, BadGraphFilesFailNamingTheFile) {
    const std::string graphBytes = tamsel::testing::readFile(graph("matmul_add.onnx"));
    struct Case {
        std::string name;
        // Puts the bad file, or none, into a bundle already written with a mapping to g.onnx. The
        // "missing" entry relies on no generated graph having that name, since bundle() would copy
        // it in.
        std::function<void(const fs::path& bundle)> spoil;
        // Size recorded in the bundle. Without it a short file reaches the runtime and is refused
        // there; with it the same 60 bytes are caught by the size comparison.
        std::optional<std::uint64_t> declaredBytes;
        std::string expected;
    };
    const std::vector<Case> table{
        {"truncated",
         [&](const fs::path& b) { tamsel::testing::writeFile(b / "g.onnx", graphBytes.substr(0, 60)); },
         std::nullopt, "cannot load its graph g.onnx: the runtime refused it"},
        {"empty", [&](const fs::path& b) { tamsel::testing::writeFile(b / "g.onnx", ""); }, std::nullopt,
         "cannot load its graph g.onnx: the file is empty"},
        {"garbage",
         [&](const fs::path& b) { tamsel::testing::writeFile(b / "g.onnx", std::string(500, '\x7f')); },
         std::nullopt, "cannot load its graph g.onnx: the runtime refused it"},
        {"cut short of its declared size",
         [&](const fs::path& b) { tamsel::testing::writeFile(b / "g.onnx", graphBytes.substr(0, 60)); },
         graphBytes.size(),
         fmt::format("the file has 60 bytes where the bundle expects {}", graphBytes.size())},
        {"missing", [](const fs::path&) {}, std::nullopt,
         "cannot load its graph g.onnx: the file is missing"},
        {"a link out of the bundle",
         [&](const fs::path& b) {
             // The linked file is a good graph, so its place outside the bundle is the sole ground
             // for refusal. The link has to be resolved to notice this, as its own path lies
             // inside.
             tamsel::testing::writeFile(directory_.path() / "outside.onnx", graphBytes);
             fs::create_symlink(directory_.path() / "outside.onnx", b / "g.onnx");
         },
         std::nullopt, "cannot load its graph g.onnx: it lies outside the bundle"},
    };
    for (const auto& entry : table) {
        OnnxGraphMapping mapping = graphMapping("g.onnx");
        mapping.graph.byteCount = entry.declaredBytes;
        const fs::path written = matmulBundle(MultiArrayDataType::float32, {0, 4}, mapping);
        entry.spoil(written);
        ModelError::Code code{};
        const std::string failure = failureOf([&] { Model::load(written); }, &code);
        EXPECT_EQ(code, ModelError::Code::graphRejected) << entry.name;
        EXPECT_NE(failure.find(written.string()), std::string::npos) << entry.name << ": " << failure;
        EXPECT_NE(failure.find(entry.expected), std::string::npos) << entry.name << ": " << failure;
    }
}

TEST_F(OnnxBackendTest, AGraphPathThatLeavesTheBundleIsRefused) {
    // The third path starts inside and still escapes: into graphs, back to the bundle, then one
    // level above it. A check for a leading ".." or slash would miss it.
    for (const std::string path : {"../matmul_add.onnx", "/tmp/matmul_add.onnx", "graphs/../../x.onnx"}) {
        ModelError::Code code{};
        OnnxGraphMapping mapping = graphMapping(path);
        FakeModelBundle features;
        features.input("x", MultiArrayDataType::float32, {0, 4})
            .output("y", MultiArrayDataType::float32, {0, 3});
        const fs::path written =
            features.onnx(mapping).writeCompiled(directory_.path(), "Escaping" + std::to_string(count_++));
        const std::string refused = failureOf([&] { Model::load(written); }, &code);
        // The code is invalidDescription and not graphRejected: the path is refused for what it
        // says, whether or not a file exists there.
        EXPECT_EQ(code, ModelError::Code::invalidDescription) << path;
        EXPECT_NE(refused.find("onnx.graph.path: \"" + path + "\" is not a path inside the bundle"),
                  std::string::npos)
            << refused;
    }
}

TEST_F(OnnxBackendTest, ABundleThatDoesNotFitItsGraphFailsNamingThePortAndBothSides) {
    struct Case {
        std::string name;
        MultiArrayDataType inputType;
        Shape inputShape;
        OnnxGraphMapping mapping;
        std::string expected;
    };
    OnnxGraphMapping renamed = graphMapping("matmul_add.onnx");
    renamed.inputs["x"] = OnnxPortMapping{"features", std::nullopt};
    OnnxGraphMapping mistyped = graphMapping("matmul_add.onnx");
    // An empty name keeps the port's own, x, so this changes the element type alone.
    mistyped.inputs["x"] = OnnxPortMapping{std::nullopt, ElementType::int64};
    // Each row changes one thing from a bundle that loads. An open axis accepts a fixed size, so
    // in [1, 5] against [?, 4] it is the 5 that clashes.
    const std::vector<Case> table{
        {"a port the graph lacks",
         MultiArrayDataType::float32,
         {0, 4},
         renamed,
         "\"x\" runs on \"features\", which the graph has no input of"},
        {"a wrong shape",
         MultiArrayDataType::float32,
         {1, 5},
         graphMapping("matmul_add.onnx"),
         "\"x\" has shape [1, 5] in the bundle and [?, 4] in the graph (\"x\")"},
        {"a wrong rank",
         MultiArrayDataType::float32,
         {1, 1, 4},
         graphMapping("matmul_add.onnx"),
         "\"x\" has shape [1, 1, 4] in the bundle and [?, 4] in the graph (\"x\")"},
        {"a wrong element type",
         MultiArrayDataType::int32,
         {0, 4},
         graphMapping("matmul_add.onnx"),
         "\"x\" holds int32 in the bundle and float32 in the graph (\"x\")"},
        {"a mapped type the graph does not have",
         MultiArrayDataType::float32,
         {0, 4},
         mistyped,
         "\"x\" is mapped as int64 but the graph's \"x\" holds float32"},
    };
    for (const auto& entry : table) {
        const fs::path written = matmulBundle(entry.inputType, entry.inputShape, entry.mapping);
        ModelError::Code code{};
        const std::string failure = failureOf([&] { Model::load(written); }, &code);
        EXPECT_EQ(code, ModelError::Code::graphMismatch) << entry.name;
        EXPECT_NE(failure.find(written.string()), std::string::npos) << failure;
        EXPECT_NE(failure.find(entry.expected), std::string::npos) << entry.name << ": " << failure;
    }

    // A graph input nothing feeds.
    const fs::path unfed = bundle(FakeModelBundle().output("y", MultiArrayDataType::float32, {0, 3}), "Unfed",
                                  graphMapping("matmul_add.onnx"));
    EXPECT_NE(failureOf([&] {
                  Model::load(unfed);
              }).find("\"x\" is an input of the graph that no input, state or constant feeds"),
              std::string::npos);
}

TEST_F(OnnxBackendTest, AnInputThatDoesNotFitTheGraphFailsBeforeTheRuntimeRuns) {
    // The bundle leaves both sizes open; the graph fixes the second.
    auto model = Model::load(matmulBundle(MultiArrayDataType::float32, {0, 0}));
    // The load succeeds because an open size agrees with the graph's 4, which puts the check off
    // until the real shape is known. Of [2, 5], the 2 fits the open axis and the 5 does not.
    ModelError::Code code{};
    const std::string failure = failureOf(
        [&] {
            model->prediction(
                DictionaryFeatureProvider({{"x", MultiArray::make({2, 5}, MultiArrayDataType::float32)}}));
        },
        &code);
    EXPECT_EQ(code, ModelError::Code::invalidInput);
    EXPECT_NE(failure.find("shape [2, 5] does not fit the graph's input \"x\" of shape [?, 4]"),
              std::string::npos)
        << failure;
}

TEST_F(OnnxBackendTest, WithoutTheLibraryEveryLoadFailsSayingHowToInstallIt) {
    using platform::onnx::OnnxRuntime;
    struct Case {
        std::string name;
        std::string library;
        std::string expected;
    };
    const std::vector<Case> table{
        {"nothing there", (directory_.path() / "libonnxruntime.so.1").string(),
         "ONNX Runtime could not be loaded from TAMSEL_ONNXRUNTIME=" +
             (directory_.path() / "libonnxruntime.so.1").string()},
        {"another library", "libz.so.1", "libz.so.1 is not ONNX Runtime: it has no OrtGetApiBase"},
    };
    {
        tamsel::testing::ScopedEnvironment environment;
        environment.set(OnnxRuntime::libraryVariable, table[0].library);
        bool explicitChoice = false;
        // A path set in the variable is the sole candidate, so a wrong setting is reported and not
        // hidden by an installed copy. The flag tells the caller that the choice was explicit.
        EXPECT_EQ(OnnxRuntime::candidates(&explicitChoice), std::vector<std::string>{table[0].library});
        EXPECT_TRUE(explicitChoice);
        // Without it: beside the program, as an install lays it out and the build links it, then the
        // system's.
        environment.unset(OnnxRuntime::libraryVariable);
        // Two parent_path steps drop the program's name and its directory: /opt/app/bin/tool gives
        // /opt/app/lib.
        const fs::path besideThePrograms = platform::executablePath().parent_path().parent_path() / "lib";
        EXPECT_EQ(OnnxRuntime::candidates(&explicitChoice),
                  (std::vector<std::string>{(besideThePrograms / "libonnxruntime.so.1").string(),
                                            "libonnxruntime.so.1"}));
        EXPECT_FALSE(explicitChoice);
    }
    const fs::path written = matmulBundle();
    for (const auto& entry : table) {
        auto runtime = OnnxRuntime::open({entry.library}, true);
        ASSERT_FALSE(runtime->available()) << entry.name;
        EXPECT_NE(runtime->failure().find(entry.expected), std::string::npos) << runtime->failure();
        EXPECT_NE(runtime->failure().find("Run scripts/install-deps to fetch it"), std::string::npos)
            << runtime->failure();
        auto manifest = platform::ModelManifest::readBundle(written);
        platform::ModelBackendContext context{written, std::nullopt, manifest.description, {}, manifest.onnx};
        // The second round checks that a failed runtime keeps giving the same answer to later
        // loads.
        for (int load = 0; load < 2; ++load) {
            ModelError::Code code{};
            const std::string failure =
                failureOf([&] { platform::onnx::OnnxBackend backend(context, *runtime); }, &code);
            EXPECT_EQ(code, ModelError::Code::runtimeUnavailable);
            EXPECT_EQ(failure, "The model bundle " + written.string() + " cannot run: " + runtime->failure());
        }
    }
}


// The user runs scripts/install-deps as the failure says while the program runs: the next attempt opens the
// library that is there now, rather than repeating the first attempt's answer.
TEST_F(OnnxBackendTest, ARuntimeInstalledAfterAFailedOpenIsOpenedAtTheNextAttempt) {
    using platform::onnx::OnnxRuntime;
    bool explicitChoice = false;
    // Needs an installed library: canonical throws if the first candidate does not exist. It also
    // resolves links, so the link made below points straight at the real file.
    const fs::path installed = fs::canonical(OnnxRuntime::candidates(&explicitChoice).front());
    const fs::path place = directory_.path() / "lib" / "libonnxruntime.so.1";
    auto runtime = OnnxRuntime::open({place.string()}, false);
    ASSERT_FALSE(runtime->available());
    // It says where it looked and what to do.
    EXPECT_NE(runtime->failure().find("It was looked for at " + place.string()), std::string::npos)
        << runtime->failure();
    EXPECT_NE(runtime->failure().find("Run scripts/install-deps to fetch it"), std::string::npos)
        << runtime->failure();
    runtime->tryOpening({place.string()}, false);
    EXPECT_FALSE(runtime->available());

    // The lib directory comes first, because create_symlink does not make missing parents.
    fs::create_directories(place.parent_path());
    fs::create_symlink(installed, place);
    // Same object and same path as the failed attempts; the difference is the file now there.
    // Success must also clear the earlier failure text.
    runtime->tryOpening({place.string()}, false);
    ASSERT_TRUE(runtime->available()) << runtime->failure();
    EXPECT_EQ(runtime->failure(), "");
    EXPECT_FALSE(runtime->version().empty());
}

} // namespace
