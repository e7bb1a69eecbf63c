#include "Sonqua/Diarizer/Sortformer/SortformerModels.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Sortformer/OfflineSortformerModels.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedSortformerModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using ModelNames::Sortformer::ModelPrecision;
using ModelNames::Sortformer::Variant;
using tamsel::testing::ScriptedSortformerModels;

constexpr const char* sortformerHubRepo = "Ravensk/diar-streaming-sortformer-coreml";

SortformerModels loadScripted(const ScriptedSortformerModels& scripted) {
    return SortformerModels::load(SortformerConfig::defaultConfig(), scripted.package(),
                                  platform::ComputeUnits::cpuOnly);
}

// Returns the message of the SortformerError that run() throws, after checking that it is an
// inference failure. If nothing is thrown, the result matches none of the expected messages, so
// the caller's comparison fails. Other exception types pass through and fail the test.
std::string inferenceFailure(const std::function<void()>& run) {
    try {
        run();
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::inferenceFailed);
        return error.what();
    }
    return "";
}

// Both calls use the same models object and therefore the same input arrays. Values from the first
// call would show up in the second one's input if the unused tail of an array were not cleared.
TEST(SortformerModelsTest, InputsAreCutOrZeroPaddedToTheirArrays) {
    ScriptedSortformerModels scripted;
    const SortformerModels models = loadScripted(scripted);
    EXPECT_EQ(models.buffers().chunkArray->shape(), (std::vector<std::size_t>{1, 112, 128}));
    EXPECT_EQ(models.buffers().fifoArray->shape(), (std::vector<std::size_t>{1, 40, 512}));
    EXPECT_EQ(models.buffers().spkcacheArray->shape(), (std::vector<std::size_t>{1, 188, 512}));
    const SortformerConfig config = SortformerConfig::defaultConfig();

    // A chunk longer than the array is cut; a short speaker cache is padded; no FIFO leaves zeros.
    const std::vector<float> longChunk(200 * 128, 1.5f);
    const std::vector<float> shortCache(3 * 512, 2.5f);
    const SortformerModels::MainModelOutput output =
        models.runMainModel(longChunk, 104, shortCache, 3, {}, 0, config);
    // Then a short chunk over what the first call left in the arrays.
    models.runMainModel(std::vector<float>(10 * 128, 3.5f), 10, {}, 0, {}, 0, config);

    const auto calls = scripted.recordedCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].chunk, std::vector<float>(112 * 128, 1.5f));
    EXPECT_EQ(calls[0].chunkLength, 104);
    EXPECT_EQ(calls[0].spkcacheLength, 3);
    EXPECT_EQ(calls[0].fifoLength, 0);
    // Only the first 10 of the 112 frames carry data; the other 102 must be zero and not the 1.5
    // left by the first call.
    std::vector<float> padded(10 * 128, 3.5f);
    padded.resize(112 * 128, 0.0f);
    EXPECT_EQ(calls[1].chunk, padded);
    // The whole FIFO array stays zero, and so does the cache the second call no longer fills.
    const auto& fifo = *models.buffers().fifoArray;
    const auto& cache = *models.buffers().spkcacheArray;
    // Samples every 97th value, 212 of the 40 * 512 = 20480. As 97 shares no factor with 512, the
    // samples fall in changing columns and not in the same few.
    for (std::size_t i = 0; i < fifo.count(); i += 97) {
        ASSERT_EQ(fifo.number(i), 0.0) << i;
    }
    // The first call put 2.5 here; the second passes an empty cache, which must overwrite it with
    // zeros.
    EXPECT_EQ(cache.number(0), 0.0);

    // The outputs come back whole: 188 + 40 + 14 frames of predictions, 14 frames of embeddings.
    EXPECT_EQ(output.predictions.size(), 242u * 4u);
    EXPECT_EQ(output.chunkEmbeddings.size(), 14u * 512u);
    // 104 mel frames give 13 chunk frames, one for every eight, just as the full array of 112
    // gives the 14 embedding frames above.
    EXPECT_EQ(output.chunkLength, 13);
}

TEST(SortformerModelsTest, EitherOutputNamingAndFloat16EmbeddingsGiveTheSameOutputs) {
    ScriptedSortformerModels::Options plain;
    plain.outNames = false;
    ScriptedSortformerModels::Options half;
    half.embeddingType = platform::MultiArrayDataType::float16;
    std::vector<SortformerModels::MainModelOutput> outputs;
    // The default options come first because the loop below measures the other two against
    // outputs[0].
    for (const auto& options : {ScriptedSortformerModels::Options(), plain, half}) {
        ScriptedSortformerModels scripted(options);
        const SortformerModels models = loadScripted(scripted);
        outputs.push_back(models.runMainModel(std::vector<float>(112 * 128, 0.0f), 104, {}, 0, {}, 0,
                                              SortformerConfig::defaultConfig()));
    }
    for (std::size_t i = 1; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i].predictions, outputs[0].predictions) << i;
        // Exact equality holds across the float16 conversion because small whole numbers, such as
        // the 12.0 checked below, have exact float16 forms.
        EXPECT_EQ(outputs[i].chunkEmbeddings, outputs[0].chunkEmbeddings) << i;
        EXPECT_EQ(outputs[i].chunkLength, outputs[0].chunkLength) << i;
    }
    // Row 12 of the first chunk's embeddings is recording frame 12.
    EXPECT_EQ(outputs[0].chunkEmbeddings[12 * 512], 12.0f);
}

// Lengths are checked on both sides of the model. The -1 is a count the model reports, so it is
// found only after a prediction has run; the other two are input lengths, refused before one
// starts.
TEST(SortformerModelsTest, UntrustedLengthsAreInferenceFailures) {
    ScriptedSortformerModels::Options negative;
    negative.reportedFrames = -1;
    ScriptedSortformerModels scripted(negative);
    const SortformerModels models = loadScripted(scripted);
    const SortformerConfig config = SortformerConfig::defaultConfig();
    const std::vector<float> chunk(112 * 128, 0.0f);
    EXPECT_EQ(inferenceFailure([&] { models.runMainModel(chunk, 104, {}, 0, {}, 0, config); }),
              "Inference failed: The model reported -1 chunk frames");
    // The sum is done in 64 bits, since adding 1 to the largest 32-bit value would overflow in its
    // own type. The result, 2147483648, is the first length too large for the model's input.
    const std::int64_t tooLong = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    EXPECT_EQ(inferenceFailure([&] { models.runMainModel(chunk, tooLong, {}, 0, {}, 0, config); }),
              "Inference failed: chunk_lengths of 2147483648 does not fit the model input");
    EXPECT_EQ(inferenceFailure([&] { models.runMainModel(chunk, 104, {}, -3, {}, 0, config); }),
              "Inference failed: spkcache_lengths of -3 does not fit the model input");
    // Refused lengths never reach the model.
    EXPECT_EQ(scripted.calls(), 1u);
}

// The geometry is read as a whole: one key that is missing or not a plain integer gives no
// embedded configuration at all, even when the other four are good.
TEST(SortformerModelsTest, TheEmbeddedGeometryNeedsFivePlainIntegers) {
    const std::map<std::string, std::string> fastGeometry{{"chunk_len", "6"},
                                                          {"chunk_left_context", "1"},
                                                          {"chunk_right_context", "7"},
                                                          {"fifo_len", "40"},
                                                          {"spkcache_len", "188"}};
    // Without a `value` the key is removed from the metadata. Without a `chunkLen` the case
    // expects no embedded configuration.
    struct MetadataCase {
        std::string key;
        std::optional<std::string> value;
        std::optional<std::int64_t> chunkLen;
    };
    // A single leading sign is accepted, and a negative number is still an integer, so -6 comes
    // back unchanged: reading does no range check. A trailing space, a decimal point or a second
    // sign spoils the number, and twenty nines exceed the 64-bit range.
    const std::vector<MetadataCase> cases{
        {"chunk_len", "6", 6},    {"chunk_len", "+6", 6},
        {"chunk_len", "-6", -6},  {"chunk_len", "6 ", {}},
        {"chunk_len", "6.0", {}}, {"chunk_len", "+-6", {}},
        {"chunk_len", "", {}},    {"chunk_len", "99999999999999999999", {}},
        {"fifo_len", {}, {}},
    };
    for (const MetadataCase& c : cases) {
        // Names the key and value in each failure message, since all cases share the same
        // assertions.
        SCOPED_TRACE(c.key + "=" + c.value.value_or("(missing)"));
        ScriptedSortformerModels::Options options;
        options.metadata = fastGeometry;
        if (c.value) {
            options.metadata[c.key] = *c.value;
        } else {
            options.metadata.erase(c.key);
        }
        ScriptedSortformerModels scripted(options);
        const std::optional<SortformerModels::EmbeddedConfig> embedded =
            loadScripted(scripted).embeddedConfig();
        ASSERT_EQ(embedded.has_value(), c.chunkLen.has_value());
        if (embedded) {
            EXPECT_EQ(*embedded, (SortformerModels::EmbeddedConfig{*c.chunkLen, 1, 7, 40, 188}));
        }
    }
    ScriptedSortformerModels withoutMetadata;
    EXPECT_FALSE(loadScripted(withoutMetadata).embeddedConfig());
}

// The memory size is passed in, so the result does not depend on the machine running the test. The
// CPU-only choice needs three things together: a high-context variant, fp16 precision and less
// than 8 GiB. Each remaining case breaks at least one of them.
TEST(SortformerModelsTest, LargeFp16HeadsRunOnTheCpuBelowEightGibibytes) {
    platform::LogCapture capture;
    const std::uint64_t gib = std::uint64_t{1} << 30;
    // 7.9 GiB, which the warning prints as 7.9GB. Multiplying before dividing keeps the fraction,
    // and the product needs more than 32 bits.
    const std::uint64_t almostEight = gib * 79 / 10;
    SortformerConfig palettized = SortformerConfig::highContextV2();
    palettized.precision = ModelPrecision::palettized;
    struct UnitsCase {
        SortformerConfig config;
        std::uint64_t memory;
        platform::ComputeUnits expected;
    };
    // Exactly 8 GiB already counts as enough, so the limit itself belongs to the `all` side.
    const std::vector<UnitsCase> cases{
        {SortformerConfig::highContextV2(), almostEight, platform::ComputeUnits::cpuOnly},
        {SortformerConfig::highContextV2_1(), 4 * gib, platform::ComputeUnits::cpuOnly},
        {SortformerConfig::highContextV2(), 8 * gib, platform::ComputeUnits::all},
        {palettized, 4 * gib, platform::ComputeUnits::all},
        {SortformerConfig::fastV2_1(), 4 * gib, platform::ComputeUnits::all},
        {SortformerConfig(), 4 * gib, platform::ComputeUnits::all},
    };
    for (const UnitsCase& c : cases) {
        EXPECT_EQ(SortformerModels::recommendedComputeUnits(c.config, c.memory), c.expected);
    }
    // The capture may hold entries of other categories, so only those of this class are kept, in
    // the order logged.
    std::vector<std::string> warnings;
    for (const auto& entry : capture.entries()) {
        if (entry.category == "SortformerModels") {
            warnings.push_back(entry.message);
        }
    }
    // One warning for each of the two CPU-only cases and none for the four that keep all units.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(
        warnings[0],
        "Loading large fp16 highContextV2 head on a 7.9GB device with .cpuOnly to avoid the multi-minute "
        "ANE compile hang. Use SortformerConfig.precision = .palettized for an ANE-friendly ~330MB build, "
        "or pass computeUnits explicitly to override.");
    EXPECT_NE(warnings[1].find("fp16 highContextV2_1 head on a 4.0GB device"), std::string::npos);

    // The configuration the loaders do not use: everything, or CPU and Neural Engine under CI.
    tamsel::testing::ScopedEnvironment environment;
    // The machine running the tests may itself define CI, so it is removed before the plain
    // default is read.
    environment.unset("CI");
    EXPECT_EQ(SortformerModels::defaultConfiguration().computeUnits, platform::ComputeUnits::all);
    EXPECT_TRUE(SortformerModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
    environment.set("CI", "");
    EXPECT_EQ(SortformerModels::defaultConfiguration().computeUnits,
              platform::ComputeUnits::cpuAndNeuralEngine);
}

class SortformerHubTest : public tamsel::testing::HubTest {};

// The configuration without a variant goes first, while the hub has seen no traffic; after the
// real load an empty request list could no longer show that the refusal came before any request.
TEST_F(SortformerHubTest, AVariantLoadsFromTheHubAndNoVariantAsksForNothing) {
    ScriptedSortformerModels published;
    tamsel::testing::TemporaryDirectory publishedFolder;
    published.writeRepository(publishedFolder.path());
    hub_.addFolder(sortformerHubRepo, "", publishedFolder.path());

    SortformerConfig unnamed = SortformerConfig::defaultConfig();
    unnamed.modelVariant.reset();
    try {
        SortformerModels::loadFromHuggingFace(unnamed, modelsRoot());
        // Reached only when the load does not throw; without it the test would pass with no
        // exception to check.
        ADD_FAILURE() << "loaded";
    } catch (const SortformerError& error) {
        EXPECT_EQ(error.errorCase(), SortformerError::modelLoadFailed);
        EXPECT_EQ(error.errorDescription(),
                  "Failed to load Sortformer model: Unsupported Sortformer configuration");
    }
    EXPECT_TRUE(hub_.requests().empty());

    // cpuAndGPU differs from both defaults tested above, so finding it on the loaded model shows
    // that the caller's choice was passed on.
    const SortformerModels models = SortformerModels::loadFromHuggingFace(
        SortformerConfig::defaultConfig(), modelsRoot(), platform::ComputeUnits::cpuAndGPU);
    // The bundle keeps its repository path, v3/fp16 included, below a `sortformer` folder in the
    // models root.
    EXPECT_TRUE(
        fs::exists(modelsRoot() / "sortformer" / "v3/fp16/Sortformer_v2.1.mlmodelc" / "coremldata.bin"));
    EXPECT_EQ(models.mainModel()->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);
    EXPECT_GE(models.compilationDuration(), 0.0);
    const std::vector<std::string> lines = logLines("SortformerModels");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Loading Sortformer models from HuggingFace...");
    // The position of this line is not fixed, so it is searched for; only the opening line has a
    // set place.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Downloading Sortformer models from HuggingFace from bundle: "
                        "v3/fp16/Sortformer_v2.1.mlmodelc..."),
              lines.end());
}

// The offline loader takes its bundle from the same repository name, but from its own file inside
// v3/fp16.
TEST_F(SortformerHubTest, TheOfflineModelLoadsFromTheSameRepository) {
    tamsel::testing::ScriptedOfflineSortformerModels published;
    tamsel::testing::TemporaryDirectory publishedFolder;
    published.writeBundle(publishedFolder.path() / "v3/fp16/SortformerOffline_v2.1.mlmodelc");
    hub_.addFolder(sortformerHubRepo, "", publishedFolder.path());
    const OfflineSortformerModels models = OfflineSortformerModels::loadFromHuggingFace(
        OfflineSortformerConfig::offlineV2_1(), modelsRoot(), platform::ComputeUnits::cpuOnly);
    EXPECT_EQ(models.melArray()->shape(), (std::vector<std::size_t>{1, 128, 3072}));
    // Ten mel frames go in, yet the output covers the full array: 3072 mel frames at one output
    // frame for every eight are 384 rows of 4 speakers. The true length reaches the model
    // separately, as the recorded 10 shows.
    EXPECT_EQ(models.runOffline(std::vector<float>(128 * 10, 0.0f), 10).size(), 384u * 4u);
    EXPECT_EQ(published.melLengths(), std::vector<std::int32_t>{10});
    const std::vector<std::string> lines = logLines("OfflineSortformerModels");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "Downloading offline Sortformer model: v3/fp16/SortformerOffline_v2.1.mlmodelc...");
}

} // namespace
} // namespace sonqua
