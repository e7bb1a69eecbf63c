/*
 * Checks how a language code and a chunk length lead to a model folder, and how that folder is
 * filled from a loopback hub. The code picks a group and the length a subfolder, and the download
 * then uses the cached folder, completes it or repairs its tokenizer. The fixture publishes one
 * variant and offers helpers to cache it and to count requests, so a test can damage the cached
 * copy, call download() and see from the files, the log and the requests which path was taken. The
 * last tests go on from the download to loading a shared model set.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualVariantDownload.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedNemotronMultilingualModels.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using sonqua::NemotronMultilingualVariantDownload;
using sonqua::StreamingNemotronMultilingualAsrManager;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::readFile;
using tamsel::testing::ScriptedNemotronMultilingualModels;
using tamsel::testing::writeFile;
using Stage = ScriptedNemotronMultilingualModels::Stage;

constexpr const char* multilingualRepo = "Ravensk/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML";
const char* const category = "NemotronMultilingualStreaming";
// The scripted set's blank is its vocabulary size.
const std::string publishedTokenizer = R"({"1":"\u2581hallo","16":"<blank>"})";
// Id 3 carries the blank text as well as id 16, which is what the repair looks for.
const std::string corruptTokenizer = R"({"1":"\u2581hallo","3":"<blank>","16":"<blank>"})";

// Matches whole lines, not parts of them, so a changed word in a log message fails the test.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(MultilingualVariantDownload, LanguageCodesChooseTheirGroup) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"EN-us", "latin"},          {"english", "latin"},   {"pt-BR", "latin"},
        {"de-DE", "latin"},          {"It", "latin"},        {"fr", "latin"},
        {"es_MX", "latin"},          {"zh", "multilingual"}, {"ja", "multilingual"},
        {"", "multilingual"},        {"e", "multilingual"},  {"xen", "multilingual"},
        {"\u0130t", "multilingual"},
    };
    for (const auto& [code, group] : cases) {
        EXPECT_EQ(StreamingNemotronMultilingualAsrManager::languageDirectory(code), group) << code;
    }
    EXPECT_EQ(NemotronMultilingualVariantDownload::variantSubPath("de-DE", 1120), "latin/1120ms");
    EXPECT_EQ(NemotronMultilingualVariantDownload::variantSubPath("ja", 560), "multilingual/560ms");
}

// An empty optional means that the file is not written at all, which differs from a file with
// unusable content.
struct BlankCase {
    const char* name;
    std::optional<std::string> tokenizer;
    std::optional<std::string> metadata;
    bool corrupt;
};

// A tokenizer counts as corrupt when an id other than the blank id also maps to the blank text.
// Whenever that cannot be established, because a file is absent or has the wrong form, the answer
// is false, so no repair is started on a guess.
TEST(MultilingualVariantDownload, OnlyAWellFormedTokenizerWithASecondBlankIsCorrupt) {
    const std::string metadata = R"({"vocab_size": 16})";
    const std::vector<BlankCase> cases{
        {"the blank id alone", publishedTokenizer, metadata, false},
        {"a second id", corruptTokenizer, metadata, true},
        {"a signed key", R"({"+16":"<blank>","-2":"<blank>"})", metadata, true},
        {"the blank id with a sign", R"({"+16":"<blank>"})", metadata, false},
        {"the blank from blank_idx", R"({"5":"<blank>"})", R"({"vocab_size": 16, "blank_idx": 5})", false},
        {"a key that is no number", R"({"16":"<blank>","blank":"<blank>","1a":"<blank>","":"<blank>"})",
         metadata, false},
        {"a key past 64 bits", R"({"16":"<blank>","99999999999999999999":"<blank>"})", metadata, false},
        {"a value that is no text", R"({"3":"<blank>","4":7})", metadata, false},
        {"an array", R"(["<blank>","<blank>"])", metadata, false},
        {"no JSON", "{\"3\":\"<blank>\"", metadata, false},
        {"no tokenizer", std::nullopt, metadata, false},
        {"no metadata", corruptTokenizer, std::nullopt, false},
        {"metadata that is no object", corruptTokenizer, "[16]", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        tamsel::testing::TemporaryDirectory folder;
        if (entry.tokenizer) {
            writeFile(folder.path() / "tokenizer.json", *entry.tokenizer);
        }
        if (entry.metadata) {
            writeFile(folder.path() / "metadata.json", *entry.metadata);
        }
        EXPECT_EQ(NemotronMultilingualVariantDownload::tokenizerHasCorruptBlankEntry(
                      folder.path() / "tokenizer.json", folder.path() / "metadata.json"),
                  entry.corrupt);
    }
}

// The hub publishes a scripted latin/1120ms variant, its compiled stages and a source package beside
// them.
class MultilingualVariantDownloadTest : public tamsel::testing::HubTest {
protected:
    MultilingualVariantDownloadTest() {
        // Replaces the scripted set's tokenizer before the folder is published. The package files
        // are added to the hub alone and not to the folder, so cacheVariant() never copies them.
        writeFile(published_.folder() / "tokenizer.json", publishedTokenizer);
        hub_.addFolder(multilingualRepo, "latin/1120ms", published_.folder());
        hub_.addFile(multilingualRepo, "latin/1120ms/encoder.mlpackage/Manifest.json", "{}");
        hub_.addFile(multilingualRepo, "latin/1120ms/encoder.mlpackage/Data/weights.bin", "weights");
    }

    fs::path variantFolder() const { return modelsRoot() / "nemotron-multilingual" / "latin" / "1120ms"; }
    // "pt-BR" belongs to the latin group, so this call must lead to variantFolder().
    fs::path download() const {
        return StreamingNemotronMultilingualAsrManager::downloadVariant("pt-BR", 1120, modelsRoot());
    }
    // The published variant as a cached copy.
    void cacheVariant() const {
        fs::create_directories(variantFolder());
        fs::copy(published_.folder(), variantFolder(), fs::copy_options::recursive);
    }
    // Takes a path relative to the variant's folder and counts the requests for exactly that file.
    std::size_t requestsFor(const std::string& path) const {
        return hub_.requestsFor(LoopbackHubServer::resolvePath(multilingualRepo, "latin/1120ms/" + path))
            .size();
    }
    // Looks for the extension anywhere in the path, so requests for files inside a package count
    // too.
    std::size_t packageRequests() const {
        const auto requests = hub_.requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const auto& request) {
                return request.path.find(".mlpackage") != std::string::npos;
            }));
    }

    ScriptedNemotronMultilingualModels published_{{.stages = {Stage::encoder, Stage::decoderJoint}}};
};

TEST_F(MultilingualVariantDownloadTest, AnEmptyCacheGetsTheVariantsCompiledFilesOnly) {
    std::vector<double> fractions;
    const fs::path folder = StreamingNemotronMultilingualAsrManager::downloadVariant(
        "EN-us", 1120, modelsRoot(), [&fractions](const sonqua::DownloadProgress& progress) {
            fractions.push_back(progress.fractionCompleted);
        });
    EXPECT_EQ(folder, variantFolder());
    EXPECT_EQ(readFile(folder / "tokenizer.json"), publishedTokenizer);
    EXPECT_EQ(readFile(folder / "metadata.json"), readFile(published_.folder() / "metadata.json"));
    EXPECT_TRUE(fs::exists(folder / "encoder.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(folder / "decoder_joint.mlmodelc" / "coremldata.bin"));
    EXPECT_FALSE(fs::exists(folder / "encoder.mlpackage"));
    EXPECT_EQ(packageRequests(), 0u);
    ASSERT_FALSE(fractions.empty());
    // The last report must be exactly 1.0, so that a progress display ends full.
    EXPECT_EQ(fractions.back(), 1.0);
    EXPECT_TRUE(
        contains(logLines(category), "Downloading multilingual variant latin/1120ms (.mlmodelc only)..."));
}

TEST_F(MultilingualVariantDownloadTest, ACompleteCacheIsUsedWithoutAskingTheHub) {
    cacheVariant();
    EXPECT_EQ(download(), variantFolder());
    // No request at all may be made, not even for a file list: the cached files alone must settle
    // that the variant is complete.
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(
        contains(logLines(category), "Using cached multilingual variant at " + variantFolder().string()));
}

// An interrupted download leaves "metadata.json" beside missing or half-fetched files; such a folder
// is completed from the hub instead of being taken for a cached variant.
TEST_F(MultilingualVariantDownloadTest, AnIncompleteCacheIsCompletedFromTheHub) {
    const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> damages{
        {"no tokenizer", [](const fs::path& folder) { fs::remove(folder / "tokenizer.json"); }},
        {"no encoder", [](const fs::path& folder) { fs::remove_all(folder / "encoder.mlmodelc"); }},
        {"an encoder without its model file",
         [](const fs::path& folder) { fs::remove(folder / "encoder.mlmodelc" / "coremldata.bin"); }},
        {"an encoder still being fetched",
         [](const fs::path& folder) {
             // Copies the state of a broken-off fetch: the final name is absent and the first 3
             // characters lie under the partial name. The head has to be read before the file is
             // removed.
             const fs::path file = folder / "encoder.mlmodelc" / "tamsel-model.json";
             const std::string head = readFile(file).substr(0, 3);
             fs::remove(file);
             writeFile(sonqua::HubFiles::appendingExtension(file, "partial"), head);
         }},
        {"no metadata", [](const fs::path& folder) { fs::remove(folder / "metadata.json"); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        // Starts from a full copy each time, so that one damage cannot hide or add to another.
        fs::remove_all(variantFolder());
        cacheVariant();
        damage(variantFolder());
        EXPECT_EQ(download(), variantFolder());
        EXPECT_TRUE(sonqua::ModelCache::incompleteFiles(variantFolder(),
                                                        NemotronMultilingualVariantDownload::requiredFiles())
                        .empty());
        // Comparing the content, and not just asking whether the file exists, shows that the
        // fragment did not end up as the finished file.
        EXPECT_EQ(readFile(variantFolder() / "encoder.mlmodelc" / "tamsel-model.json"),
                  readFile(published_.bundle(Stage::encoder) / "tamsel-model.json"));
        EXPECT_FALSE(fs::exists(variantFolder() / "encoder.mlpackage"));
    }
    // Requests add up over the loop, so this covers all the damages at once.
    EXPECT_EQ(packageRequests(), 0u);
}

// A corrupt tokenizer in an otherwise complete folder costs a single request; the models are not
// fetched again and the message of a full download does not appear.
TEST_F(MultilingualVariantDownloadTest, ASecondBlankEntryIsRepairedFromTheHub) {
    cacheVariant();
    writeFile(variantFolder() / "tokenizer.json", corruptTokenizer);
    // A file already at the name for the set-aside copy must not stop the repair, and nothing may
    // remain at that name afterwards.
    writeFile(variantFolder() / "tokenizer.json.corrupt", "left over from an earlier run");
    EXPECT_EQ(download(), variantFolder());
    EXPECT_EQ(readFile(variantFolder() / "tokenizer.json"), publishedTokenizer);
    EXPECT_FALSE(fs::exists(variantFolder() / "tokenizer.json.corrupt"));
    EXPECT_EQ(requestsFor("tokenizer.json"), 1u);
    EXPECT_EQ(requestsFor("encoder.mlmodelc/coremldata.bin"), 0u);
    EXPECT_EQ(packageRequests(), 0u);
    const auto lines = logLines(category);
    EXPECT_TRUE(contains(warnings(category), "Cached tokenizer.json at " +
                                                 (variantFolder() / "tokenizer.json").string() +
                                                 " has a corrupt duplicate '<blank>' entry \u2014 "
                                                 "re-downloading the fixed file"));
    EXPECT_TRUE(contains(lines, "Repaired tokenizer.json for latin/1120ms"));
    EXPECT_FALSE(contains(lines, "Downloading multilingual variant latin/1120ms (.mlmodelc only)..."));
}

// A repair that fails is no error for the caller: download() still returns the folder, the old
// tokenizer is back under its own name with its content unchanged, and a warning tells of the
// failure.
TEST_F(MultilingualVariantDownloadTest, AFailedRepairKeepsTheCachedTokenizer) {
    cacheVariant();
    writeFile(variantFolder() / "tokenizer.json", corruptTokenizer);
    // The hub refuses just this file, and does so on every request, so repeated tries cannot
    // succeed.
    hub_.always(LoopbackHubServer::resolvePath(multilingualRepo, "latin/1120ms/tokenizer.json"),
                [](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
                    response.setStatus(403);
                });
    EXPECT_EQ(download(), variantFolder());
    EXPECT_EQ(readFile(variantFolder() / "tokenizer.json"), corruptTokenizer);
    EXPECT_FALSE(fs::exists(variantFolder() / "tokenizer.json.corrupt"));
    const auto lines = warnings(category);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("Could not re-download tokenizer.json (")) << lines.back();
    EXPECT_TRUE(lines.back().ends_with("); keeping the cached copy")) << lines.back();
    // The reason's wording is left open. A line longer than the message with empty parentheses
    // proves that some reason was given.
    EXPECT_GT(lines.back().size(),
              std::string("Could not re-download tokenizer.json (); keeping the cached copy").size());
}

TEST_F(MultilingualVariantDownloadTest, WithoutARootTheVariantGoesBelowApplicationSupport) {
    // Points the default data directory into the test's own folder, so the download does not touch
    // the user's files.
    environment_.set("XDG_DATA_HOME", (modelsRoot() / "data").string());
    // The fixture publishes latin/1120ms alone, so the variant chosen by "ja" and 560 has to be
    // added here.
    hub_.addFolder(multilingualRepo, "multilingual/560ms", published_.folder());
    EXPECT_EQ(StreamingNemotronMultilingualAsrManager::downloadVariant("ja", 560),
              modelsRoot() / "data" / "Sonqua" / "Models" / "nemotron-multilingual" / "multilingual" /
                  "560ms");
    EXPECT_TRUE(fs::exists(modelsRoot() / "data" / "Sonqua" / "Models" / "nemotron-multilingual" /
                           "multilingual" / "560ms" / "encoder.mlmodelc" / "coremldata.bin"));
}

TEST_F(MultilingualVariantDownloadTest, TheSharedSetIsDownloadedThenPreloaded) {
    const auto shared =
        StreamingNemotronMultilingualAsrManager::downloadAndPreloadShared("fr", 1120, modelsRoot());
    // Asserted because the encoder is dereferenced below.
    ASSERT_NE(shared.encoder, nullptr);
    EXPECT_NE(shared.decoderJoint, nullptr);
    EXPECT_EQ(shared.tokenizer->rawToken(1), "\u2581hallo");
    EXPECT_EQ(shared.encoder->url(), variantFolder() / "encoder.mlmodelc");
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(shared);
    // The same pointer shows that the manager takes over the shared model and does not load a
    // second one.
    EXPECT_EQ(manager.snapshot().decoderJoint, shared.decoderJoint);
}

TEST_F(MultilingualVariantDownloadTest, AFailedDownloadLoadsNothing) {
    // Offline mode makes the download fail before a request is sent. The error must reach the
    // caller, and the missing preload message shows that loading was never begun.
    sonqua::HFClient::setOfflineMode(true);
    EXPECT_THROW(StreamingNemotronMultilingualAsrManager::downloadAndPreloadShared("fr", 1120, modelsRoot()),
                 sonqua::DownloadError);
    EXPECT_TRUE(hub_.requests().empty());
    for (const auto& line : logLines(category)) {
        EXPECT_FALSE(line.starts_with("Preloading shared")) << line;
    }
}

} // namespace
