/*
 * Tests which files the downloader and the front-end helper fetch, where they put them and when
 * they stay off the network. A loopback hub serves scripted bundles and records its requests, so
 * an unchanged request count proves that the cache was used. Each test first arranges the local
 * folder, then calls an ensure function, and finally looks at the files, the log or the error.
 * Model bundles go under the root the caller gives, while the lexicon goes under the default root
 * derived from HOME.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ResourceDownloader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/TTS/StyleTTS2Error.h"
#include "Sonqua/TTS/StyleTTS2FrontEndAssets.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedStyleTTS2Models.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

// The hub has to publish under the same repository ids that the code under test requests,
// otherwise the downloads find nothing.
const std::string styleRepo = "Ravensk/StyleTTS-2-coreml";
const std::string kokoroRepo = "Ravensk/kokoro-82m-coreml";

// The StyleTTS2 repository and Kokoro's front-end files on a loopback hub; a home of the test's own, so
// that the default root lies inside it.
class StyleTTS2ResourceDownloaderTest : public tamsel::testing::HubTest {
protected:
    // Bundles are written to a separate folder and published from there, so the engine folder
    // starts out missing. In the repository they lie under iteration_3/compiled/, a prefix that
    // does not appear in the local path.
    StyleTTS2ResourceDownloaderTest() {
        environment_.set("HOME", home_.path().string());
        environment_.unset("CI");
        models_.writeDefaults(published_.path());
        models_.writeBuckets(published_.path());
        for (const auto& entry : fs::directory_iterator(published_.path())) {
            const std::string name = entry.path().filename().string();
            hub_.addFolder(styleRepo, "iteration_3/compiled/" + name, entry.path());
        }
    }

    fs::path root() const { return modelsRoot() / "cache"; }
    fs::path engineFolder() const { return root() / "styletts2"; }
    fs::path defaultRoot() const { return home_.path() / ".cache/sonqua/Models"; }
    // Installs the defaults without the buckets, so a bucket request after this still has
    // something to fetch.
    void installDefaultsLocally() const {
        fs::create_directories(engineFolder());
        models_.writeDefaults(engineFolder());
    }
    bool contains(const std::vector<std::string>& lines, const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::TemporaryDirectory published_;
    tamsel::testing::ScriptedStyleTTS2Models models_;
};

TEST_F(StyleTTS2ResourceDownloaderTest, DefaultModelsInTheCacheNeedNoRequest) {
    installDefaultsLocally();
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureDefaultModels(root()), engineFolder());
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(contains(logLines("StyleTTS2ResourceDownloader"),
                         "StyleTTS2 default models found in cache at " + engineFolder().string()));
}

TEST_F(StyleTTS2ResourceDownloaderTest, OneMissingDefaultFetchesTheSet) {
    installDefaultsLocally();
    fs::remove_all(engineFolder() / "ref_encoder_fp16.mlmodelc");
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureDefaultModels(root()), engineFolder());
    EXPECT_FALSE(hub_.requests().empty());
    // Looking for a file inside the bundle shows that its contents arrived, not just an empty
    // folder.
    EXPECT_TRUE(fs::exists(engineFolder() / "ref_encoder_fp16.mlmodelc" / "coremldata.bin"));
    // Bucket bundles are no part of the default set.
    EXPECT_FALSE(fs::exists(engineFolder() / "bert_fp16_t64.mlmodelc"));
}

TEST_F(StyleTTS2ResourceDownloaderTest, ABucketIsFetchedIntoTheEngineFolderWhenEitherBundleIsMissing) {
    installDefaultsLocally();
    try {
        // ensureBucket expects an exact bucket size and does not round up: 100 is refused rather
        // than served from 128, and the error carries the number that was asked for.
        StyleTTS2ResourceDownloader::ensureBucket(100, engineFolder());
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::noBucketAvailable);
        EXPECT_EQ(error.tokenCount(), 100);
    }
    models_.writeBuckets(engineFolder());
    StyleTTS2ResourceDownloader::ensureBucket(64, engineFolder());
    // This covers the refused call above too: neither the invalid size nor the complete bucket
    // reached the hub.
    EXPECT_TRUE(hub_.requests().empty());

    fs::remove_all(engineFolder() / "fused_diffusion_sampler_fp16_t64.mlmodelc");
    StyleTTS2ResourceDownloader::ensureBucket(64, engineFolder());
    // The sampler is missing but bert is still there, so the log counts one bundle rather than the
    // pair.
    EXPECT_TRUE(
        contains(logLines("StyleTTS2ResourceDownloader"), "Fetching StyleTTS2 bucket T=64 (1 bundles)"));
    EXPECT_TRUE(fs::exists(engineFolder() / "fused_diffusion_sampler_fp16_t64.mlmodelc" / "coremldata.bin"));
}

TEST_F(StyleTTS2ResourceDownloaderTest, FailedDownloadsNameWhatWasFetched) {
    // The setting is static, not tied to a client object, so it holds for both failing calls
    // below.
    sonqua::HFClient::setOfflineMode(true);
    try {
        StyleTTS2ResourceDownloader::ensureDefaultModels(root());
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), StyleTTS2Error::Case::downloadFailed);
    }
    // The defaults are now present but bucket 128 is not, so ensureBucket has to download and its
    // error must name the bucket.
    installDefaultsLocally();
    try {
        StyleTTS2ResourceDownloader::ensureBucket(128, engineFolder());
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_TRUE(error.description().starts_with("StyleTTS2 download failed: bucket T=128 \u2014 "))
            << error.description();
    }
}

TEST_F(StyleTTS2ResourceDownloaderTest, FrontEndAssetsGoToTheCallersFolderAndTheLexiconToTheDefaultRoot) {
    tamsel::testing::TemporaryDirectory g2p;
    tamsel::testing::writeFile(g2p.path() / "g2p_vocab.json", "{}");
    for (const char* name : {"G2PEncoder", "G2PDecoder"}) {
        tamsel::testing::FakeModelBundle().writeCompiled(g2p.path(), name);
    }
    // These files are published at the top level of their repository, without the prefix used for
    // the StyleTTS2 bundles. Bundles are folders and the vocabulary is a single file, so the two
    // are added differently.
    for (const auto& entry : fs::directory_iterator(g2p.path())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            hub_.addFolder(kokoroRepo, name, entry.path());
        } else {
            hub_.addFile(kokoroRepo, name, tamsel::testing::readFile(entry.path()));
        }
    }
    hub_.addFile(kokoroRepo, "us_lexicon_cache.json", R"({"lower":{},"caseSensitive":{}})");

    StyleTTS2FrontEndAssets::ensureG2PAssets(root());
    EXPECT_TRUE(fs::exists(root() / "kokoro" / "G2PDecoder.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(root() / "kokoro" / "g2p_vocab.json"));
    // The count after the first call is the baseline: a repeated call with the files in place must
    // not add to it.
    const std::size_t requests = hub_.requests().size();
    StyleTTS2FrontEndAssets::ensureG2PAssets(root());
    EXPECT_EQ(hub_.requests().size(), requests);

    EXPECT_EQ(StyleTTS2FrontEndAssets::ensureLexiconCache(), defaultRoot() / "kokoro");
    EXPECT_TRUE(fs::exists(defaultRoot() / "kokoro" / "us_lexicon_cache.json"));
    EXPECT_EQ(StyleTTS2FrontEndAssets::ensureLexiconCache(), defaultRoot() / "kokoro");
    // Two lexicon calls add one request in total, since the first fetches the file and the second
    // finds it on disk.
    EXPECT_EQ(hub_.requests().size(), requests + 1);
}

TEST_F(StyleTTS2ResourceDownloaderTest, AMissingLexiconFailsAndLeavesNoFile) {
    try {
        // The fixture does not publish the lexicon, so the download fails.
        StyleTTS2FrontEndAssets::ensureLexiconCache();
        FAIL() << "no error";
    } catch (const StyleTTS2Error& error) {
        EXPECT_TRUE(error.description().starts_with("StyleTTS2 download failed: us_lexicon_cache.json: "))
            << error.description();
    }
    // The target folder has to exist for this check, as is_empty throws on a missing path. A
    // partial file left here could be taken for the cached lexicon by the next call.
    EXPECT_TRUE(fs::is_empty(defaultRoot() / "kokoro"));
}

} // namespace
} // namespace sonqua
