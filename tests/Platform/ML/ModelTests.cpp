/*
 * Tests loading, describing, running and compiling models, with a scripted back end in place of a
 * real one. A test writes a bundle that names the fixture's back end, loads it as a Model and
 * calls prediction. The model checks the inputs, runs the script, checks its outputs and, if
 * asked, delivers them into arrays the caller supplied. The fake back end records each call, so a
 * test can also prove that it was never reached. State objects carry buffers from one prediction
 * to the next, and functions of one bundle can share them.
 */
#include "Platform/ML/Model.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelManifest.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::ArrayBatchProvider;
using platform::ComputeUnits;
using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::Model;
using platform::ModelConfiguration;
using platform::ModelError;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::PredictionOptions;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using Shape = std::vector<std::size_t>;

// Runs the body and returns the code of the ModelError it throws; other exceptions pass through.
// If nothing is thrown, the recorded failure fails the test, even where the caller happens to
// expect the code returned at the end.
ModelError::Code modelErrorCodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ModelError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no ModelError";
    return ModelError::Code::compileFailed;
}

// Like modelErrorCodeOf, but for checks on the text. Without an error it returns an empty string,
// in which the searches that follow find nothing.
std::string messageOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ModelError& error) {
        return error.description();
    }
    ADD_FAILURE() << "no ModelError";
    return {};
}

// Returns the elements in logical order. The output must exist, because the pointer is
// dereferenced unchecked.
std::vector<double> valuesOf(const DictionaryFeatureProvider& outputs, const std::string& name) {
    return FakeModelBackend::values(*outputs.multiArray(name));
}

// Gives each test an empty folder and a back end of its own. The link between the two is the back
// end's name, which the bundles store and through which a loaded model finds it.
class ModelTest : public ::testing::Test {
protected:
    // A model that doubles "x" into "y" and counts its calls into "calls".
    fs::path doublingBundle(const std::string& name = "Doubler") {
        // Installing the script is a side effect of building the bundle. A test that wants another
        // one must call setScript after doublingBundle, or the doubling script replaces it.
        backend.setScript([](const FakeModelBackend::Request& request) {
            auto x = FakeModelBackend::values(*request.inputs.multiArray("x"));
            for (auto& value : x)
                value *= 2;
            DictionaryFeatureProvider outputs;
            outputs.set("y", FeatureValue(request.output("y", x)));
            // callIndex starts at 0, so the first prediction reports 1.
            outputs.set("calls", FeatureValue(request.output("calls", {double(request.callIndex + 1)})));
            return outputs;
        });
        return FakeModelBundle()
            .backend(backend.name())
            .input("x", MultiArrayDataType::float32, {2, 3})
            .output("y", MultiArrayDataType::float32, {2, 3})
            .output("calls", MultiArrayDataType::int32, {1})
            .creatorMetadata("config", R"({"chunk_size": 10})")
            .writeCompiled(directory.path(), name);
    }

    // Values may be fewer than the shape holds; the remaining elements are zero. inputX({1, 2})
    // gives {1, 2, 0, 0, 0, 0}, and the other parameters exist to build inputs that don't fit.
    static DictionaryFeatureProvider inputX(std::vector<double> values, Shape shape = {2, 3},
                                            MultiArrayDataType type = MultiArrayDataType::float32) {
        DictionaryFeatureProvider inputs;
        inputs.set("x", FeatureValue(FakeModelBackend::array(type, std::move(shape), values)));
        return inputs;
    }

    tamsel::testing::TemporaryDirectory directory;
    FakeModelBackend backend;
};

TEST_F(ModelTest, LoadsDescribesAndPredicts) {
    ModelConfiguration configuration;
    // Set explicitly so that the comparison below shows that the model keeps the configuration it
    // was given.
    configuration.computeUnits = ComputeUnits::cpuAndNeuralEngine;
    const auto bundle = doublingBundle();
    auto model = Model::load(bundle, configuration);

    EXPECT_EQ(model->url(), bundle);
    EXPECT_EQ(model->configuration(), configuration);
    const auto& description = model->modelDescription();
    EXPECT_EQ(description.inputDescriptionsByName.at("x").multiArrayConstraint->shape, (Shape{2, 3}));
    EXPECT_EQ(description.outputDescriptionsByName.size(), 2u);
    EXPECT_EQ(description.metadata.creatorDefined.at("config"), R"({"chunk_size": 10})");

    auto outputs = model->prediction(inputX({1, 2, 3, 4, 5, 6.5}));
    EXPECT_EQ(valuesOf(outputs, "y"), (std::vector<double>{2, 4, 6, 8, 10, 13}));
    // The recorded call shows what actually reached the back end, in addition to what came out of
    // it.
    const auto calls = backend.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].inputs.at("x").values, (std::vector<double>{1, 2, 3, 4, 5, 6.5}));
    EXPECT_FALSE(calls[0].withState);
}

TEST_F(ModelTest, QueuedOutputsAreExactAndUnlistedOnesAreZero) {
    auto model = Model::load(doublingBundle());
    // A queued result takes precedence over the script, but for one prediction only.
    backend.enqueue({{"y", {9, 8, 7, 6, 5, 4}}});
    auto outputs = model->prediction(inputX({}));
    EXPECT_EQ(valuesOf(outputs, "y"), (std::vector<double>{9, 8, 7, 6, 5, 4}));
    // The script would have reported 1 here; the zero shows that it didn't run and that the
    // unlisted output was filled in.
    EXPECT_EQ(valuesOf(outputs, "calls"), (std::vector<double>{0}));
    // The queue is used up, so the script runs again.
    EXPECT_EQ(valuesOf(model->prediction(inputX({1})), "y")[0], 2);
}

TEST_F(ModelTest, ABundleWithoutABackEndDescribesItselfButCannotPredict) {
    // The first bundle names no back end, the second names one that isn't registered. Both must
    // behave alike: loading works, predicting doesn't.
    const auto unnamed = FakeModelBundle()
                             .input("x", MultiArrayDataType::float32, {2, 3})
                             .writeCompiled(directory.path(), "Plain");
    const auto unknown = FakeModelBundle()
                             .backend("not-built-in")
                             .input("x", MultiArrayDataType::float32, {2, 3})
                             .writeCompiled(directory.path(), "Foreign");
    for (const auto& bundle : {unnamed, unknown}) {
        // Loading must succeed, since the description is usable without a back end. The error
        // comes only with the prediction.
        auto model = Model::load(bundle);
        EXPECT_TRUE(model->modelDescription().inputDescriptionsByName.contains("x"));
        const auto message = messageOf([&] { model->prediction(inputX({})); });
        EXPECT_NE(message.find(bundle.string()), std::string::npos) << message;
        // This is the second prediction on the same model, so the error has to be repeatable and
        // not just raised the first time.
        EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputX({})); }),
                  ModelError::Code::backendUnavailable);
    }
    // When a name was given, the message quotes it, which tells an unknown back end from a bundle
    // that names none.
    EXPECT_NE(messageOf([&] { Model::load(unknown)->prediction(inputX({})); }).find("\"not-built-in\""),
              std::string::npos);
}

TEST_F(ModelTest, InputsAreCheckedBeforeTheBackEndRuns) {
    auto model = Model::load(doublingBundle());
    // In order: "x" is missing, its dimensions are swapped, it has an extra dimension of 1, and it
    // has another element type. The second and third still hold six elements, so comparing element
    // counts would not be enough.
    const DictionaryFeatureProvider cases[] = {
        DictionaryFeatureProvider(),
        inputX({}, {3, 2}),
        inputX({}, {2, 3, 1}),
        inputX({}, {2, 3}, MultiArrayDataType::float16),
    };
    for (const auto& inputs : cases)
        EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputs); }), ModelError::Code::invalidInput);
    // None of the refused predictions may have reached the back end, which would otherwise read
    // data of the wrong layout.
    EXPECT_TRUE(backend.calls().empty());

    // Inputs the model does not declare are ignored and not passed on.
    auto inputs = inputX({1});
    inputs.set("extra", FeatureValue(MultiArray::make({1}, MultiArrayDataType::int32)));
    model->prediction(inputs);
    EXPECT_FALSE(backend.calls().at(0).inputs.contains("extra"));
}

TEST_F(ModelTest, OutputsOfTheBackEndAreChecked) {
    auto model = Model::load(doublingBundle());
    using Script = FakeModelBackend::Script;
    // Passes a shape of its own to request.output. {3, 2} has as many elements as the declared {2,
    // 3}, so only a comparison of the dimensions catches it.
    const Script wrongShape = [](const FakeModelBackend::Request& request) {
        DictionaryFeatureProvider outputs;
        outputs.set("y", FeatureValue(request.output("y", {3, 2}, {})));
        outputs.set("calls", FeatureValue(request.output("calls", {})));
        return outputs;
    };
    // Leaves out "calls", which the description declares.
    const Script missing = [](const FakeModelBackend::Request& request) {
        DictionaryFeatureProvider outputs;
        outputs.set("y", FeatureValue(request.output("y", {})));
        return outputs;
    };
    // Delivers everything declared plus "z". Unlike an extra input, an extra output is an error.
    const Script undeclared = [](const FakeModelBackend::Request& request) {
        DictionaryFeatureProvider outputs;
        outputs.set("y", FeatureValue(request.output("y", {})));
        outputs.set("calls", FeatureValue(request.output("calls", {})));
        outputs.set("z", FeatureValue(MultiArray::make({1}, MultiArrayDataType::float32)));
        return outputs;
    };
    for (const auto& script : {wrongShape, missing, undeclared}) {
        // The model is already loaded; a new script takes effect with the next prediction.
        backend.setScript(script);
        EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputX({})); }), ModelError::Code::invalidOutput);
    }
}

TEST_F(ModelTest, OutputsAreWrittenIntoBackingsEvenWhenABackingIsAnInput) {
    // A recurrent step writing in place: "h_out" = "h_in" + 1 into the "h_in" array, and
    // "previous_h" = "h_in" into the "c_in" array. Both arrays have rows padded to 16
    // elements, as aligned arrays do.
    backend.setScript([](const FakeModelBackend::Request& request) {
        // A copy of the values, so computing the next ones leaves the input array alone.
        auto h = FakeModelBackend::values(*request.inputs.multiArray("h_in"));
        auto next = h;
        for (auto& value : next)
            value += 1;
        DictionaryFeatureProvider outputs;
        outputs.set("h_out", FeatureValue(request.output("h_out", next)));
        // An input handed back as an output; writing "h_out" first must not change it.
        outputs.set("previous_h", FeatureValue(request.inputs.multiArray("h_in")));
        return outputs;
    });
    auto model = Model::load(FakeModelBundle()
                                 .backend(backend.name())
                                 .input("h_in", MultiArrayDataType::float32, {2, 3})
                                 .input("c_in", MultiArrayDataType::float32, {2, 3})
                                 .output("h_out", MultiArrayDataType::float32, {2, 3})
                                 .output("previous_h", MultiArrayDataType::float32, {2, 3})
                                 .writeCompiled(directory.path(), "Decoder"));

    // Two rows of 16 floats each. The -7 marks elements that no write should reach.
    std::vector<float> hStorage(32, -7), cStorage(32, -7);
    // The 128 is the storage size in bytes, 32 floats of 4 bytes. With strides {16, 1}, row 1
    // starts at element 16 and each row uses only its first three.
    auto h = MultiArray::wrap(hStorage.data(), 128, {2, 3}, MultiArrayDataType::float32, {16, 1});
    auto c = MultiArray::wrap(cStorage.data(), 128, {2, 3}, MultiArrayDataType::float32, {16, 1});
    // setNumber counts logical elements and applies the strides: index 3 is row 1, column 0, and
    // lands in hStorage[16].
    for (std::size_t i = 0; i < 6; ++i)
        h->setNumber(i, double(i));
    DictionaryFeatureProvider inputs({{"h_in", FeatureValue(h)}, {"c_in", FeatureValue(c)}});
    PredictionOptions options;
    // h is an input and also receives "h_out", so the model writes over an array that it was given
    // to read.
    options.outputBackings = {{"h_out", h}, {"previous_h", c}};

    auto outputs = model->prediction(inputs, options);
    // The pointers are equal: the outputs hold the caller's own arrays, not copies of them.
    EXPECT_EQ(outputs.multiArray("h_out"), h);
    EXPECT_EQ(outputs.multiArray("previous_h"), c);
    EXPECT_EQ(FakeModelBackend::values(*h), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // c gets the values h had before this prediction. If "h_out" were written to h before
    // "previous_h" was read from it, c would hold 1 to 6.
    EXPECT_EQ(FakeModelBackend::values(*c), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    // Element 3 is the first one past row 0's three values; element 20 lies past row 1's, which
    // occupy 16 to 18.
    EXPECT_EQ(hStorage[3], -7); // padding
    EXPECT_EQ(cStorage[20], -7);

    // The inputs still refer to h, so this step starts from the 1 to 6 that the previous one left
    // there.
    model->prediction(inputs, options);
    EXPECT_EQ(FakeModelBackend::values(*h), (std::vector<double>{2, 3, 4, 5, 6, 7}));

    // One array cannot take two outputs.
    options.outputBackings = {{"h_out", h}, {"previous_h", MultiArray::view(*h, 0, {2, 3}, {16, 1})}};
    EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputs, options); }),
              ModelError::Code::outputBackingRefused);
}

TEST_F(ModelTest, ARefusedBackingWritesNothingAndAPredictionWithoutBackingsGivesFreshOutputs) {
    auto model = Model::load(doublingBundle());
    // The -1 can't come out of the doubling of these inputs, so finding it later proves that
    // nothing was written.
    const auto untouched = std::vector<double>(6, -1);
    auto backing = FakeModelBackend::array(MultiArrayDataType::float32, {2, 3}, untouched);
    auto calls = FakeModelBackend::array(MultiArrayDataType::int32, {1}, {-1});

    struct Case {
        const char* what;
        std::map<std::string, std::shared_ptr<MultiArray>> backings;
    };
    // The case with "z" pairs it with a valid backing for "y": one bad entry must refuse the whole
    // set, and the good array must stay as it was. A null pointer counts as a refusal too, not as
    // a request for a fresh array.
    const Case cases[] = {
        {"wrong element type", {{"y", MultiArray::make({2, 3}, MultiArrayDataType::float16)}}},
        {"wrong shape", {{"y", MultiArray::make({3, 2}, MultiArrayDataType::float32)}}},
        {"no such output", {{"y", backing}, {"z", MultiArray::make({1}, MultiArrayDataType::float32)}}},
        {"no array", {{"y", nullptr}}},
    };
    for (const auto& c : cases) {
        PredictionOptions options{c.backings};
        EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputX({1}), options); }),
                  ModelError::Code::outputBackingRefused)
            << c.what;
    }
    // Backings are checked against the description, so a refusal comes before any work is done.
    EXPECT_TRUE(backend.calls().empty());

    // A model that writes only into arrays of its own refuses every binding.
    backend.setAcceptsOutputBackings(false);
    // Both backings fit the description, so only the back end's setting can be the reason for the
    // refusal now.
    PredictionOptions options;
    options.outputBackings = {{"y", backing}, {"calls", calls}};
    const auto message = messageOf([&] { model->prediction(inputX({1, 2}), options); });
    EXPECT_NE(message.find("Doubler.mlmodelc"), std::string::npos) << message;
    EXPECT_EQ(FakeModelBackend::values(*backing), untouched);
    EXPECT_TRUE(backend.calls().empty());

    // The same model still predicts once nothing is asked of it that it can't do.
    options.outputBackings.clear();
    auto outputs = model->prediction(inputX({1, 2}), options);
    EXPECT_NE(outputs.multiArray("y"), backing);
    // The two values given are doubled; the four left out were zero and stay so.
    EXPECT_EQ(valuesOf(outputs, "y"), (std::vector<double>{2, 4, 0, 0, 0, 0}));
}

TEST_F(ModelTest, BackingsAreAllOrNothingWhenAnOutputComesOutInAnotherShape) {
    // "frames" may have any length; its backing fits the description but not this result.
    backend.setScript([](const FakeModelBackend::Request& request) {
        DictionaryFeatureProvider outputs;
        // This output has the right shape and comes first, which makes it the one that could be
        // written too early.
        outputs.set("total", FeatureValue(request.output("total", {6})));
        outputs.set("frames", FeatureValue(request.output("frames", {1, 3}, {1, 2, 3})));
        return outputs;
    });
    auto model = Model::load(FakeModelBundle()
                                 .backend(backend.name())
                                 .input("x", MultiArrayDataType::float32, {1})
                                 .output("total", MultiArrayDataType::float32, {1})
                                 .output("frames", MultiArrayDataType::float32, {1, 0})
                                 .writeCompiled(directory.path(), "Flexible"));
    auto total = FakeModelBackend::array(MultiArrayDataType::float32, {1}, {-1});
    PredictionOptions options;
    // The description leaves the second dimension of "frames" open, so a length of 5 passes the
    // check before the run. The script then delivers a length of 3, and the mismatch shows only
    // afterwards.
    options.outputBackings = {{"total", total},
                              {"frames", MultiArray::make({1, 5}, MultiArrayDataType::float32)}};
    DictionaryFeatureProvider inputs(
        {{"x", FeatureValue(MultiArray::make({1}, MultiArrayDataType::float32))}});

    EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(inputs, options); }),
              ModelError::Code::outputBackingRefused);
    // Still -1 and not 6: the shapes of all results have to be compared before the first one is
    // copied.
    EXPECT_EQ(total->number(0), -1);
}

TEST_F(ModelTest, PredictsWithAStateWhoseBuffersCanBeReadAndWritten) {
    // Each call adds its input to cache position 0 and reports the sum.
    backend.setScript([](const FakeModelBackend::Request& request) {
        // A reference into the state itself, so what is written here is there again on the next
        // call with the same state.
        auto& cache = *request.state->at("k_cache0");
        cache.setNumber(0, cache.number(0) + request.inputs.multiArray("x")->number(0));
        DictionaryFeatureProvider outputs;
        outputs.set("sum", FeatureValue(request.output("sum", {cache.number(0)})));
        return outputs;
    });
    auto model = Model::load(FakeModelBundle()
                                 .backend(backend.name())
                                 .input("x", MultiArrayDataType::float32, {1})
                                 .output("sum", MultiArrayDataType::float32, {1})
                                 .state("k_cache0", MultiArrayDataType::float16, {4, 2})
                                 .writeCompiled(directory.path(), "Stateful"));
    const auto x = [](double value) {
        return DictionaryFeatureProvider(
            {{"x", FeatureValue(FakeModelBackend::array(MultiArrayDataType::float32, {1}, {value}))}});
    };
    // A model that declares a state can't run without one; it doesn't quietly make a temporary
    // one.
    EXPECT_EQ(modelErrorCodeOf([&] { model->prediction(x(1)); }), ModelError::Code::stateRequired);

    auto state = model->makeState();
    EXPECT_EQ(state->stateNames(), std::vector<std::string>{"k_cache0"});
    // The buffer is lent to the callback, which can check it and change it in place.
    state->withMultiArray("k_cache0", [](platform::MultiArray& cache) {
        EXPECT_EQ(cache.dataType(), MultiArrayDataType::float16);
        EXPECT_EQ(cache.shape(), (Shape{4, 2}));
        cache.setNumber(0, 10);
    });
    // The 10 written above plus 1.5 gives 11.5, and the next call adds 2 to that. Both sums are
    // exact in the cache's float16, so comparing for equality is fine.
    EXPECT_EQ(valuesOf(model->prediction(x(1.5), *state), "sum")[0], 11.5);
    EXPECT_EQ(valuesOf(model->prediction(x(2), *state), "sum")[0], 13.5);
    EXPECT_TRUE(backend.calls().back().withState);

    // A new state starts from zero and is independent of the other, so the sum is just the 2
    // passed in.
    auto fresh = model->makeState();
    EXPECT_EQ(valuesOf(model->prediction(x(2), *fresh), "sum")[0], 2);
    // Asking for a buffer the model doesn't declare is an error, and the callback isn't a way to
    // create one.
    EXPECT_EQ(modelErrorCodeOf([&] { state->withMultiArray("v_cache0", [](platform::MultiArray&) {}); }),
              ModelError::Code::unknownStateBuffer);
}

TEST_F(ModelTest, FunctionsOfAMultifunctionBundleShareOneState) {
    // Both functions declare "k_cache0" with the same type and shape. That is what lets a state
    // made by one model be used by the other.
    const auto prefill = FakeModelBundle()
                             .input("conditioning", MultiArrayDataType::float32, {1, 4})
                             .output("new_position", MultiArrayDataType::float32, {1})
                             .state("k_cache0", MultiArrayDataType::float16, {8});
    const auto generate = FakeModelBundle()
                              .input("sequence", MultiArrayDataType::float32, {1, 1, 2})
                              .output("latent_final", MultiArrayDataType::float32, {1, 2})
                              .state("k_cache0", MultiArrayDataType::float16, {8});
    const auto bundle = FakeModelBundle()
                            .backend(backend.name())
                            .function("prefill", prefill)
                            .function("generate", generate)
                            .defaultFunction("generate")
                            .writeCompiled(directory.path(), "PocketStateful");
    ModelConfiguration configuration;
    // Picks a function by name; without a name, as for the second model, the bundle's default
    // function is loaded.
    configuration.functionName = "prefill";
    auto prefillModel = Model::load(bundle, configuration);
    auto generateModel = Model::load(bundle);
    EXPECT_TRUE(prefillModel->modelDescription().inputDescriptionsByName.contains("conditioning"));
    EXPECT_TRUE(generateModel->modelDescription().inputDescriptionsByName.contains("sequence"));

    // Changing the configuration now doesn't affect prefillModel, which was loaded with "prefill"
    // and still runs it below.
    configuration.functionName = "decode";
    EXPECT_EQ(modelErrorCodeOf([&] { Model::load(bundle, configuration); }),
              ModelError::Code::functionNotFound);

    backend.setScript([](const FakeModelBackend::Request& request) {
        auto& cache = *request.state->at("k_cache0");
        DictionaryFeatureProvider outputs;
        // One back end and one script serve both models, so the script tells them apart by the
        // function name in the request.
        if (request.context.functionName == "prefill") {
            cache.setNumber(0, 5);
            outputs.set("new_position", FeatureValue(request.output("new_position", {4})));
        } else {
            outputs.set("latent_final", FeatureValue(request.output("latent_final", {cache.number(0), 0})));
        }
        return outputs;
    });
    // Made by the generate model but used by prefill first. Prefill stores 5 in the cache, and
    // generate then reads that 5, so the result depends on this order.
    auto state = generateModel->makeState();
    DictionaryFeatureProvider conditioning(
        {{"conditioning", FeatureValue(MultiArray::make({1, 4}, MultiArrayDataType::float32))}});
    DictionaryFeatureProvider sequence(
        {{"sequence", FeatureValue(MultiArray::make({1, 1, 2}, MultiArrayDataType::float32))}});
    EXPECT_EQ(valuesOf(prefillModel->prediction(conditioning, *state), "new_position")[0], 4);
    EXPECT_EQ(valuesOf(generateModel->prediction(sequence, *state), "latent_final")[0], 5);
    const auto calls = backend.calls();
    EXPECT_EQ(calls[0].functionName, "prefill");
    EXPECT_EQ(calls[1].functionName, "generate");

    // A state with other buffers does not fit.
    auto other = Model::load(FakeModelBundle()
                                 .backend(backend.name())
                                 .input("conditioning", MultiArrayDataType::float32, {1, 4})
                                 .output("new_position", MultiArrayDataType::float32, {1})
                                 .state("k_cache0", MultiArrayDataType::float16, {16})
                                 .writeCompiled(directory.path(), "Other"))
                     ->makeState();
    // The buffer has the same name and type but 16 elements where 8 are declared, so matching
    // names alone doesn't make a state fit.
    EXPECT_EQ(modelErrorCodeOf([&] { prefillModel->prediction(conditioning, *other); }),
              ModelError::Code::stateMismatch);
}

TEST_F(ModelTest, BatchPredictionsKeepTheirOrder) {
    auto model = Model::load(doublingBundle());
    // Each entry holds a different first value, so results in the wrong order would show: 1, 2 and
    // 3 must come back as 2, 4 and 6.
    std::vector<std::shared_ptr<const platform::FeatureProvider>> entries;
    for (double value : {1.0, 2.0, 3.0})
        entries.push_back(std::make_shared<DictionaryFeatureProvider>(inputX({value})));
    const ArrayBatchProvider batch(entries);
    auto results = model->predictions(batch);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(valuesOf(results[i], "y")[0], 2.0 * double(i + 1));

    PredictionOptions options;
    // A batch takes no backings at all, even one that fits a single result: the one array would
    // have to hold three of them.
    options.outputBackings = {{"y", MultiArray::make({2, 3}, MultiArrayDataType::float32)}};
    EXPECT_EQ(modelErrorCodeOf([&] { model->predictions(batch, options); }),
              ModelError::Code::outputBackingRefused);
}

TEST_F(ModelTest, CompilingASourcePackageMakesALoadableBundleElsewhere) {
    // Declares the same features as the doubling bundle, because that bundle's script will run the
    // compiled model.
    const auto description = FakeModelBundle()
                                 .backend(backend.name())
                                 .input("x", MultiArrayDataType::float32, {2, 3})
                                 .output("y", MultiArrayDataType::float32, {2, 3})
                                 .output("calls", MultiArrayDataType::int32, {1});
    doublingBundle(); // installs the script
    tamsel::testing::ScopedEnvironment environment;
    // Moves the place for compiled models into the test's own folder, so that the result can be
    // located and is cleaned up with it.
    environment.set("TMPDIR", (directory.path() / "tmp").string());
    const auto package = description.writePackage(directory.path(), "encoder");
    fs::create_directories(package / "weights");
    std::ofstream(package / "weights" / "weight.bin") << "weights";
    // Something in the package that is neither a file nor a folder, to show that compiling leaves
    // links out.
    fs::create_symlink("/etc/passwd", package / "weights" / "link");

    const auto compiled = Model::compileModel(package);
    EXPECT_EQ(compiled.filename(), "encoder.mlmodelc");
    // Two levels up, because each compiled model gets a folder of its own under the temporary
    // directory; its name then follows the source's name.
    EXPECT_EQ(compiled.parent_path().parent_path(), directory.path() / "tmp");
    EXPECT_TRUE(fs::is_regular_file(compiled / platform::ModelManifest::markerFileName));
    EXPECT_TRUE(fs::is_regular_file(compiled / "weights" / "weight.bin"));
    // symlink_status looks at the link itself. A plain exists would follow it and could miss a
    // copied link whose target is absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(compiled / "weights" / "link")));
    // The input's first element, 4, comes back as 8, so the compiled bundle is usable and not just
    // complete on disk.
    EXPECT_EQ(valuesOf(Model::load(compiled)->prediction(inputX({4})), "y")[0], 8);

    // A single-file source model is its description.
    const auto file = directory.path() / "decoder.mlmodel";
    description.manifest().writeDescriptionFile(file);
    EXPECT_EQ(Model::compileModel(file).filename(), "decoder.mlmodelc");

    // Valid JSON without a format version. While compiling, this is reported as a failed
    // compilation and not as an invalid description, and a source that doesn't exist gives the
    // same code.
    std::ofstream(directory.path() / "broken.mlmodel") << "{}";
    EXPECT_EQ(modelErrorCodeOf([&] { Model::compileModel(directory.path() / "broken.mlmodel"); }),
              ModelError::Code::compileFailed);
    EXPECT_EQ(modelErrorCodeOf([&] { Model::compileModel(directory.path() / "absent.mlpackage"); }),
              ModelError::Code::compileFailed);
}

} // namespace
