/*
 * Covers the model wrapper: reading its configuration, checking and loading inputs, predicting,
 * carrying state from chunk to chunk and fetching a bundle that is not on disk. An input object
 * holds the features, the mask and the recurrent state; a prediction reads all three, advances the
 * state and returns the scores after the warm-up frames. The scripted model derives its chunk
 * number from that state, so a score or a logged number tells which state a prediction really ran
 * on.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDModel.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/ModelError.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedLseendModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedLseendModel;

// Speaker s of frame f in chunk c scores c + f / 10 + s / 100, so every value says where it came from.
float lseendModelScript(std::size_t chunk, std::size_t frame, std::size_t speaker) {
    // Values stay distinct while there are at most ten frames and ten speakers: chunk 1, frame 2,
    // speaker 3 gives 1.23.
    return static_cast<float>(chunk) + static_cast<float>(frame) / 10 + static_cast<float>(speaker) / 100;
}

ScriptedLseendModel::Options lseendModelOptions() {
    ScriptedLseendModel::Options options;
    options.probabilities = lseendModelScript;
    return options;
}

TEST(LSEENDMetadataTest, BothKeyFormsLoad) {
    for (const bool snake : {false, true}) {
        ScriptedLseendModel::Options options;
        options.snakeCaseKeys = snake;
        ScriptedLseendModel scripted(options);
        const LSEENDModel model(scripted.bundle(), platform::ComputeUnits::cpuOnly);
        const LSEENDMetadata& metadata = model.metadata();
        EXPECT_EQ(metadata.encNLayers, 2) << snake;
        EXPECT_EQ(metadata.maxNspks, 4) << snake;
        EXPECT_FLOAT_EQ(metadata.frameDurationSeconds, 0.02f) << snake;
        EXPECT_EQ(metadata.nFFT(), 256) << snake;
        EXPECT_EQ(metadata.melFrames(), 25) << snake;
        EXPECT_EQ(metadata.headDim(), 4) << snake;
        // Goes through text and not just a JSON object, so the float duration must also survive
        // being printed and parsed.
        EXPECT_EQ(LSEENDMetadata::fromJSON(nlohmann::json::parse(metadata.toJSON().dump())), metadata);
    }
    LSEENDMetadata metadata;
    EXPECT_EQ(metadata.toJSON().begin().key(), "chunkSize");
    // Keys come out in a fixed order of their own. Sorted by name, the last key could not be this
    // one, since `nHeads` comes after it.
    EXPECT_EQ((--metadata.toJSON().end()).key(), "convKernelSize");
    metadata.winLength = 1;
    EXPECT_EQ(metadata.nFFT(), 1);
}

TEST(LSEENDMetadataTest, AConfigurationThatDoesNotReadFailsTheLoad) {
    ScriptedLseendModel::Options options;
    options.withoutConfig = true;
    ScriptedLseendModel withoutConfig(options);
    try {
        LSEENDModel model(withoutConfig.bundle(), platform::ComputeUnits::cpuOnly);
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::initializationFailed);
        // A missing configuration is reported as the library's own error, while a configuration
        // that is present but unreadable, below, surfaces as a JSON exception.
        EXPECT_EQ(error.message(), "No `config` found in model metadata");
    }

    const std::string valid = ScriptedLseendModel().configText();
    auto missing = nlohmann::json::parse(valid);
    missing.erase("nHeads");
    EXPECT_THROW(LSEENDMetadata::fromJSON(missing), nlohmann::json::exception);
    auto negative = nlohmann::json::parse(valid);
    // Still a valid JSON integer, so a type check alone would let it through.
    negative["nMels"] = -8;
    EXPECT_THROW(LSEENDMetadata::fromJSON(negative), nlohmann::json::exception);
    auto wrongType = nlohmann::json::parse(valid);
    wrongType["chunk_size"] = "10";
    // The other spelling of the key has to go, so that the string is the only chunk size left to
    // read.
    wrongType.erase("chunkSize");
    EXPECT_THROW(LSEENDMetadata::fromJSON(wrongType), nlohmann::json::exception);
}

class LSEENDModelTest : public ::testing::Test {
protected:
    // The members build on one another in the order they are declared: the bundle, the model
    // loaded from it, then an input sized by the model's metadata.
    LSEENDModelTest()
        : model_(scripted_.bundle(), platform::ComputeUnits::cpuOnly), input_(model_.metadata()) {}

    void loadChunk(int warmup) {
        const auto& c = scripted_.options().config;
        // The mask is all ones and the warm-up count is passed separately, so a test can set any
        // count without shaping a mask to match.
        input_.loadInputs(std::vector<float>(static_cast<std::size_t>(c.melFrames() * c.nMels), 0.5f),
                          std::vector<float>(static_cast<std::size_t>(c.chunkSize), 1.0f), warmup);
    }

    ScriptedLseendModel scripted_{lseendModelOptions()};
    LSEENDModel model_;
    LSEENDInput input_;
};

TEST_F(LSEENDModelTest, PredictionDropsTheWarmUpFrames) {
    loadChunk(3);
    const auto values = model_.predict(input_);
    // Ten frames less three, times four speakers. The first value is frame 3 of speaker 0 (0.3),
    // the last is frame 9 of speaker 3 (0.93).
    ASSERT_EQ(values.size(), 7u * 4);
    EXPECT_FLOAT_EQ(values[0], 0.3f);
    EXPECT_FLOAT_EQ(values[27], 0.93f);
    // The state advanced in place: the next chunk is chunk 1.
    EXPECT_EQ(input_.state().encRetScale->number(0), 1);
    loadChunk(0);
    EXPECT_FLOAT_EQ(model_.predict(input_)[0], 1.0f);
    EXPECT_EQ(scripted_.chunkNumbers(), (std::vector<std::size_t>{0, 1}));
}

TEST_F(LSEENDModelTest, AChunkOfWarmUpOnlyStillRunsTheModel) {
    loadChunk(10);
    // All ten frames are warm-up and no score remains, but skipping the run would leave the state
    // one chunk behind.
    EXPECT_TRUE(model_.predict(input_).empty());
    EXPECT_EQ(scripted_.calls(), 1u);
    EXPECT_EQ(input_.state().decRetKv->number(5), 1);
}

TEST_F(LSEENDModelTest, ANewStateTakesTheNextOutputs) {
    loadChunk(0);
    model_.predict(input_);
    const LSEENDState old = input_.state();
    const LSEENDState copied = old.copy();
    EXPECT_EQ(copied.encRetScale->number(0), 1);
    // Compares the arrays themselves and not their contents: the copy has storage of its own.
    EXPECT_NE(copied.encRetScale, old.encRetScale);

    // Later outputs must go to the new arrays. The new state moves from 0 to 1, and `old` keeps
    // its 1 instead of being overwritten.
    input_.setState(LSEENDState::make(model_.metadata()));
    model_.predict(input_);
    EXPECT_EQ(input_.state().encRetScale->number(0), 1);
    EXPECT_EQ(old.encRetScale->number(0), 1);

    // The input takes over the arrays of `copied` and does not duplicate them, so the prediction
    // moves `copied` from 1 to 2, and `resetState` then zeroes it in place.
    input_.setState(copied);
    model_.predict(input_);
    EXPECT_EQ(copied.cnnWindow->number(0), 2);
    input_.resetState();
    EXPECT_EQ(copied.cnnWindow->number(0), 0);
    EXPECT_EQ(scripted_.chunkNumbers(), (std::vector<std::size_t>{0, 0, 1}));
}

TEST_F(LSEENDModelTest, InputsAreCheckedBeforeAnythingIsCopied) {
    const auto& c = scripted_.options().config;
    const std::vector<float> features(static_cast<std::size_t>(c.melFrames() * c.nMels), 0.5f);
    try {
        // The features fit and the mask is one value short. If sizes were checked one at a time,
        // the features would already be written by then; the zero read below shows they are not.
        input_.loadInputs(features, std::vector<float>(9, 1.0f));
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::invalidInputSize);
        EXPECT_EQ(error.message(), "Input size mismatch: new=9 expected=10");
    }
    EXPECT_EQ(input_.melFeatures()->number(0), 0);

    std::vector<float> mask(10, 1.0f);
    mask[0] = mask[1] = 0;
    // Without an explicit count, the warm-up is the run of zeros at the start of the mask.
    // Negative zero compares equal to zero, so it counts as the third.
    mask[2] = -0.0f;
    input_.loadInputs(features, mask);
    EXPECT_EQ(input_.warmupFrames(), 3);
    // `probs` is not among the names the input provides, so asking for it gives no value.
    EXPECT_FALSE(input_.featureValue("probs"));
    EXPECT_EQ(input_.featureNames().size(), 8u);
    // The model is handed the state's own array, not a copy of it.
    EXPECT_EQ(input_.featureValue("cnn_window")->multiArrayValue(), input_.state().cnnWindow);
}

TEST_F(LSEENDModelTest, ValidFramesFollowTheRowStride) {
    // Rows are 8 apart but only 4 wide, and the gaps keep -1. Row r, speaker s holds 10r + s, so a
    // copy that ignored the stride would start at index 12 and return -1 instead of 30.
    std::vector<float> storage(80, -1);
    for (std::size_t row = 0; row < 10; ++row) {
        for (std::size_t speaker = 0; speaker < 4; ++speaker) {
            storage[row * 8 + speaker] = static_cast<float>(row * 10 + speaker);
        }
    }
    const auto padded = platform::MultiArray::wrap(storage.data(), storage.size() * sizeof(float), {1, 10, 4},
                                                   platform::MultiArrayDataType::float32, {80, 8, 1});
    const auto values = LSEENDModel::validFrames(*padded, 10, 4, 3);
    ASSERT_EQ(values.size(), 28u);
    EXPECT_EQ(values.front(), 30);
    // Index 5 is the second speaker of the second row kept: row 3 + 1, speaker 1.
    EXPECT_EQ(values[5], 41);
    EXPECT_EQ(values.back(), 93);

    // Here neighbouring speakers lie 2 apart. Rows can no longer be copied as runs of adjacent
    // values, so this layout is refused, with the strides in the message.
    const auto spread = platform::MultiArray::wrap(storage.data(), storage.size() * sizeof(float), {1, 4, 4},
                                                   platform::MultiArrayDataType::float32, {32, 8, 2});
    try {
        LSEENDModel::validFrames(*spread, 4, 4, 0);
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::inferenceFailed);
        EXPECT_EQ(error.message(),
                  "Probs innermost stride must be 1. CoreML model produced strides: [32, 8, 2].");
    }
}

TEST(LSEENDModelBackingsTest, AModelThatRefusesBackingsStillAdvancesTheState) {
    auto options = lseendModelOptions();
    // The model will not write into arrays supplied by the caller, so the state has to advance
    // from the outputs it returns.
    options.refusesOutputBackings = true;
    ScriptedLseendModel scripted(options);
    const LSEENDModel model(scripted.bundle(), platform::ComputeUnits::cpuOnly);
    LSEENDInput input(model.metadata());
    for (int chunk = 0; chunk < 2; ++chunk) {
        // No inputs were loaded, and the warm-up count starts at zero, so all 10 × 4 scores come
        // back. The first equals the chunk number only if the previous state was carried over.
        const auto values = model.predict(input);
        ASSERT_EQ(values.size(), 40u);
        EXPECT_FLOAT_EQ(values[0], static_cast<float>(chunk));
    }
    EXPECT_EQ(input.state().encConvCache->number(0), 2);
}

// The bundle published on the loopback hub at its place in the shared repository.
class LSEENDModelDownloadTest : public tamsel::testing::HubTest {
protected:
    LSEENDModelDownloadTest() {
        // Runs after the members are built, so the scripted bundle already exists when it is
        // published.
        hub_.addFolder("Ravensk/ls-eend-coreml", "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc",
                       scripted_.bundle());
    }

    ScriptedLseendModel scripted_{lseendModelOptions()};
};

TEST_F(LSEENDModelDownloadTest, AMissingBundleIsDownloadedOnce) {
    const auto load = [this] {
        return LSEENDModel::loadFromHuggingFace(ModelNames::LSEEND::Variant::ami,
                                                ModelNames::LSEEND::StepSize::step100ms,
                                                modelsRoot() / "root", platform::ComputeUnits::cpuOnly);
    };
    // The root folder starts without the bundle, so this first call has to download it.
    const auto model = load();
    EXPECT_EQ(model->metadata().chunkSize, 10);
    const std::filesystem::path expected =
        modelsRoot() / "root" / "ls-eend/ami" / "optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc";
    // The model is loaded from the cache path, which repeats the repository path below the
    // variant's folder.
    EXPECT_EQ(model->model()->url(), expected);
    EXPECT_EQ(
        logLines("LS-EEND Model"),
        (std::vector<std::string>{"Models not found in cache at " + expected.string() +
                                  "; downloading optimized/ami/100ms/ls_eend_ami_100ms.mlmodelc\u2026"}));

    // Taken after the first load. The second must find the files on disk, so neither the request
    // count nor the number of log lines may grow.
    const std::size_t requests = hub_.requests().size();
    load();
    EXPECT_EQ(hub_.requests().size(), requests);
    EXPECT_EQ(logLines("LS-EEND Model").size(), 1u);
}

} // namespace
} // namespace sonqua
