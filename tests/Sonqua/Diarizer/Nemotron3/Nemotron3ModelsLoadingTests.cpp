/*
 * Loads Nemotron 3 models by two routes and checks the files, log lines and error messages that
 * result. Tests on the fixture go through a loopback hub and a cache folder, where a weights
 * marker decides whether the cached files are kept, completed or replaced. The plain tests load
 * straight from a local folder and vary its contents: side files of the wrong size, a package
 * instead of a compiled bundle, a split graph. Hub tests must prepare the cache folder before
 * calling loadFromHub, since that one call does the checking, downloading and loading.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedNemotron3Models.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::MultiArrayDataType;
using tamsel::testing::readFile;
using tamsel::testing::ScriptedNemotron3Models;
using tamsel::testing::writeFile;

constexpr const char* nemotronHubRepo = "Ravensk/nemotron-3-diarization-coreml";
constexpr const char* offlineBundlePath = "monolithic/v2/Nemotron3Diarizer_offline.mlmodelc";

// The message of the Nemotron 3 error `load` throws, or "" when it loads.
template <class Load> std::string nemotronLoadFailure(Load load) {
    // Exceptions of another type are not caught here, so they leave the helper and fail the
    // calling test.
    try {
        load();
    } catch (const Nemotron3Error& error) {
        // A non-fatal expectation, so the message is still returned and compared by the caller
        // even when the case differs.
        EXPECT_EQ(error.errorCase(), Nemotron3Error::Case::modelLoadFailed);
        return error.what();
    }
    return "";
}

// The loopback hub publishes the scripted repository; the cache folder is below the models root.
class Nemotron3LoadingTest : public tamsel::testing::HubTest {
protected:
    // The scripted files must be on disk before the folder is handed to the hub, so the
    // constructor writes first and registers second.
    Nemotron3LoadingTest() {
        published_.writeRepository(publishedFolder_.path());
        hub_.addFolder(nemotronHubRepo, "", publishedFolder_.path());
    }

    fs::path cacheFolder() const { return modelsRoot() / "nemotron-3-diarization"; }
    Nemotron3Models loadFromHub() const {
        return Nemotron3Models::loadFromHuggingFace(Nemotron3Config::offline(), modelsRoot(),
                                                    platform::ComputeUnits::cpuOnly);
    }
    std::vector<std::string> modelLog() const { return logLines("Nemotron3Models"); }

    ScriptedNemotron3Models published_;
    tamsel::testing::TemporaryDirectory publishedFolder_;
};

TEST_F(Nemotron3LoadingTest, ACurrentCacheIsLoadedWithoutDownloading) {
    published_.writeRepository(cacheFolder());
    // The trailing spaces are deliberate: the marker must still count as current, and the load
    // must write it back in its exact form, which the readFile check below compares.
    writeFile(cacheFolder() / ".sonqua-nemotron3-weights", "ga-2026-09-23  \n");
    const Nemotron3Models models = loadFromHub();
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_EQ(readFile(cacheFolder() / ".sonqua-nemotron3-weights"), "ga-2026-09-23\n");
    EXPECT_EQ(models.silenceEmbedding(), std::vector<float>(512, ScriptedNemotron3Models::silenceValue));
    // The offline preset runs without the split graph, so no projection is read.
    EXPECT_FALSE(models.preEncodeProjection());
    EXPECT_GE(models.compilationDuration(), 0.0);
    // Fatal, because back() on an empty log would be undefined behaviour.
    ASSERT_FALSE(modelLog().empty());
    EXPECT_TRUE(std::regex_match(modelLog().back(),
                                 std::regex(R"(Loaded Nemotron 3 diarization model in \d+\.\d\ds)")))
        << modelLog().back();
}

// Each pair holds a marker's text and the log line it must produce; the empty text stands for a
// cache with no marker file.
TEST_F(Nemotron3LoadingTest, ACacheOfOtherWeightsIsReplacedWhole) {
    const std::vector<std::pair<std::string, std::string>> markers{
        {"ga-2025-01-01", "Cached Nemotron 3 models are from ga-2025-01-01; replacing with ga-2026-09-23."},
        {"", "Cached Nemotron 3 models are from an earlier release; replacing with ga-2026-09-23."},
    };
    for (const auto& [marker, line] : markers) {
        SCOPED_TRACE(line);
        // The previous round left a cache with current weights, so each round starts again from
        // nothing.
        fs::remove_all(cacheFolder());
        published_.writeRepository(cacheFolder());
        // No published file has this name, so it disappears only if the folder is cleared;
        // overwriting the downloaded files alone would leave it behind.
        writeFile(cacheFolder() / "stray.bin", "old");
        if (!marker.empty()) {
            writeFile(cacheFolder() / ".sonqua-nemotron3-weights", marker + "\n");
        }
        loadFromHub();
        EXPECT_FALSE(fs::exists(cacheFolder() / "stray.bin"));
        EXPECT_TRUE(fs::exists(cacheFolder() / offlineBundlePath / "coremldata.bin"));
        EXPECT_TRUE(fs::exists(cacheFolder() / "learnable_sil_emb.bin"));
        const auto lines = modelLog();
        // The two expected lines differ, so a line logged in the first round cannot satisfy the
        // second.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
    }
}

// The marker meant here is coremldata.bin inside the bundle, not the weights marker, which is
// current and so prevents a full replacement.
TEST_F(Nemotron3LoadingTest, AModelFolderWithoutItsMarkerIsDownloadedAlone) {
    published_.writeRepository(cacheFolder());
    // The rest of the bundle stays in place, which shows that the folder's mere existence does not
    // count as a complete model.
    fs::remove(cacheFolder() / offlineBundlePath / "coremldata.bin");
    writeFile(cacheFolder() / ".sonqua-nemotron3-weights", "ga-2026-09-23\n");
    loadFromHub();
    EXPECT_TRUE(fs::exists(cacheFolder() / offlineBundlePath / "coremldata.bin"));
    // The silence embedding was already cached, so a request for it would mean that more than the
    // model folder was fetched.
    EXPECT_TRUE(hub_.requestsFor(tamsel::testing::LoopbackHubServer::resolvePath(nemotronHubRepo,
                                                                                 "learnable_sil_emb.bin"))
                    .empty());
    const auto lines = modelLog();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        std::string("Downloading ") + offlineBundlePath +
                            " from Ravensk/nemotron-3-diarization-coreml..."),
              lines.end());
}

TEST_F(Nemotron3LoadingTest, AnEmptyCacheGetsEveryFileAndTheMarker) {
    const Nemotron3Models models = loadFromHub();
    EXPECT_TRUE(fs::exists(cacheFolder() / offlineBundlePath / "weights" / "weight.bin"));
    EXPECT_EQ(readFile(cacheFolder() / ".sonqua-nemotron3-weights"), "ga-2026-09-23\n");
    // The model is loaded from its place in the cache, not from a copy elsewhere.
    EXPECT_EQ(models.model()->url(), cacheFolder() / offlineBundlePath);
}

TEST(Nemotron3LoadingFilesTest, TheSilenceEmbeddingMustHoldFiveHundredTwelveFloats) {
    ScriptedNemotron3Models scripted;
    const fs::path folder = scripted.folder();
    const Nemotron3Config& config = Nemotron3Config::offline();
    // The lambda reads the folder afresh at each call, so every change to the files below takes
    // effect at the next load.
    const auto load = [&] { Nemotron3Models::load(config, folder, platform::ComputeUnits::cpuOnly); };

    // 512 floats take 2048 bytes. With 2049 bytes there are still 512 whole floats, and the odd
    // byte is ignored.
    writeFile(folder / "learnable_sil_emb.bin", std::string(2049, '\0'));
    EXPECT_EQ(nemotronLoadFailure(load), "");
    // 2044 / 4 = 511, one float short, and the count appears in the message.
    writeFile(folder / "learnable_sil_emb.bin", std::string(2044, '\0'));
    EXPECT_EQ(
        nemotronLoadFailure(load),
        "Failed to load Nemotron 3 diarization model: learnable_sil_emb.bin has 511 floats, expected 512");
    fs::remove(folder / "learnable_sil_emb.bin");
    EXPECT_EQ(nemotronLoadFailure(load),
              "Failed to load Nemotron 3 diarization model: Missing learnable_sil_emb.bin in " +
                  folder.string());

    // The silence embedding is still absent at this point, yet the error names the model, so the
    // model is looked up before the side file.
    fs::remove_all(folder / config.modelFileName);
    EXPECT_EQ(nemotronLoadFailure(load), "Failed to load Nemotron 3 diarization model: Neither "
                                         "Nemotron3Diarizer_offline.mlmodelc nor its .mlpackage found at " +
                                             folder.string());
}

TEST(Nemotron3LoadingFilesTest, OnlyTheSplitGraphReadsTheProjection) {
    ScriptedNemotron3Models::Options options;
    options.splitGraph = true;
    // The scripted bundle must carry the file name that the offline configuration looks for, since
    // splitConfig changes nothing but the graph mode.
    options.modelFileName = "Nemotron3Diarizer_offline.mlmodelc";
    ScriptedNemotron3Models split(options);
    // A copy, so that setting splitGraph does not touch the shared preset.
    Nemotron3Config splitConfig = Nemotron3Config::offline();
    splitConfig.splitGraph = true;
    const Nemotron3Models loaded =
        Nemotron3Models::load(splitConfig, split.folder(), platform::ComputeUnits::cpuOnly);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(loaded.preEncodeProjection());
    EXPECT_EQ(*loaded.preEncodeProjection(), ScriptedNemotron3Models::projection());

    // The projection needs 1024 * 512 * 4 = 2097152 bytes; this is one float less. The split graph
    // cannot run without it, so the load fails instead of going on with an empty projection.
    writeFile(split.folder() / "pre_encode_proj_t.bin", std::string(2097148, '\0'));
    EXPECT_EQ(nemotronLoadFailure(
                  [&] { Nemotron3Models::load(splitConfig, split.folder(), platform::ComputeUnits::all); }),
              "Failed to load Nemotron 3 diarization model: Split-graph mode requires pre_encode_proj_t.bin "
              "([1024,512] fp32) in " +
                  split.folder().string());

    ScriptedNemotron3Models monolithic;
    // Seven bytes could never pass the size check, so a successful load shows that the monolithic
    // graph does not read this file.
    writeFile(monolithic.folder() / "pre_encode_proj_t.bin", "damaged");
    const Nemotron3Models plain =
        Nemotron3Models::load(Nemotron3Config::offline(), monolithic.folder(), platform::ComputeUnits::all);
    EXPECT_FALSE(plain.preEncodeProjection());
    EXPECT_FALSE(plain.buffers().packedArray);
}

TEST(Nemotron3LoadingFilesTest, APackageBesideTheMissingBundleIsCompiled) {
    ScriptedNemotron3Models scripted;
    tamsel::testing::TemporaryDirectory folder;
    scripted.writePackage(folder.path() / "Nemotron3Diarizer_offline.mlpackage");
    scripted.writeSideFiles(folder.path());
    const Nemotron3Models models =
        Nemotron3Models::load(Nemotron3Config::offline(), folder.path(), platform::ComputeUnits::all);
    // Compilation leaves nothing next to the package; the compiled bundle that the model's URL
    // names lies elsewhere.
    EXPECT_FALSE(fs::exists(folder.path() / "Nemotron3Diarizer_offline.mlmodelc"));
    EXPECT_EQ(models.model()->url().filename(), "Nemotron3Diarizer_offline.mlmodelc");
}

TEST(Nemotron3LoadingFilesTest, BackingsTakeTheDeclaredOutputTypesAndFloat16Otherwise) {
    for (const MultiArrayDataType type : {MultiArrayDataType::float32, MultiArrayDataType::float16}) {
        ScriptedNemotron3Models::Options options;
        options.outputType = type;
        ScriptedNemotron3Models scripted(options);
        const Nemotron3Models models =
            Nemotron3Models::load(Nemotron3Config::offline(), scripted.folder(), platform::ComputeUnits::all);
        const auto& buffers = models.buffers();
        EXPECT_EQ(buffers.predsBacking->dataType(), type);
        EXPECT_EQ(buffers.hiresBacking->dataType(), type);
        EXPECT_EQ(buffers.embsBacking->dataType(), type);
        // 684 rows are 264 cache frames + 40 FIFO frames + 380 chunk frames, by 8 speakers.
        EXPECT_EQ(buffers.predsBacking->shape(), (std::vector<std::size_t>{1, 684, 8}));
        // The high-resolution output has 8 rows per frame: 684 * 8 = 5472. The chunk input follows
        // the same ratio, 380 * 8 = 3040.
        EXPECT_EQ(buffers.hiresBacking->shape(), (std::vector<std::size_t>{1, 5472, 8}));
        // Embeddings cover the chunk's 380 frames alone, without the cache and FIFO rows.
        EXPECT_EQ(buffers.embsBacking->shape(), (std::vector<std::size_t>{1, 380, 512}));
        EXPECT_EQ(buffers.chunkArray->shape(), (std::vector<std::size_t>{1, 3040, 128}));
        EXPECT_EQ(buffers.spkcacheArray->shape(), (std::vector<std::size_t>{1, 264, 512}));
        EXPECT_EQ(buffers.fifoArray->shape(), (std::vector<std::size_t>{1, 40, 512}));
        EXPECT_EQ(buffers.predictionOptions.outputBackings.size(), 3u);
    }

    tamsel::testing::TemporaryDirectory folder;
    // This bundle declares an input and no outputs, so the backings have no declared type to
    // follow and fall back to float16.
    const fs::path bundle = tamsel::testing::FakeModelBundle()
                                .input("chunk", MultiArrayDataType::float32, {1, 3040, 128})
                                .writeCompiled(folder.path(), "Undeclared");
    // Built through the constructor, which skips the folder checks and takes the silence embedding
    // and the absent projection directly.
    const Nemotron3Models undeclared(Nemotron3Config::offline(), platform::Model::load(bundle),
                                     std::vector<float>(512), std::nullopt, 0);
    EXPECT_EQ(undeclared.buffers().predsBacking->dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(undeclared.buffers().embsBacking->dataType(), MultiArrayDataType::float16);
}

} // namespace
} // namespace sonqua
