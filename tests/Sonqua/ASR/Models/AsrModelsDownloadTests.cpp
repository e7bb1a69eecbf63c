/*
 * Checks how AsrModelsLoader gets one int8 model set onto disk: it leaves a complete folder alone,
 * replaces the work folder on a forced download, fetches a lone vocabulary and validates the
 * default cache folder. The fixture's constructor publishes the models and vocabulary on the test
 * hub, so a test only has to arrange local folders before it calls the loader. Outcomes are read
 * from the file system, from the lines logged under AsrModels and from the requests the hub
 * recorded. Revision overrides and the default cache folder outlive a single test, so the
 * fixture's destructor restores the former and deletes the latter.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/AsrModelFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"
#include "tests/Sonqua/ASR/Models/ModelFolders.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::fillFolder;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::publish;

constexpr AsrModelVersion ultra = AsrModelVersion::ultra;
const std::string ultraRepo = "Ravensk/parakeet-ultra-coreml";
const std::set<std::string> ultraModels =
    AsrModelFiles::getRequiredModels(ultra, ParakeetEncoderPrecision::int8);

class AsrModelsDownloadTest : public tamsel::testing::HubTest {
protected:
    AsrModelsDownloadTest() { publish(hub_, ultraRepo, ultraModels, "parakeet_vocab.json"); }
    // The overrides are set through static calls, so a value left behind would reach later tests.
    // The error_code overload of remove_all is used because an exception leaving a destructor ends
    // the process; a folder that was never created is no error for it.
    ~AsrModelsDownloadTest() override {
        ModelRegistry::setRevisionOverrides(savedRevisions_);
        std::error_code ignored;
        fs::remove_all(AsrModelFiles::defaultCacheDirectory(ultra), ignored);
    }

    // A download into any other folder of the models root works in this sibling, so the name must
    // stay the one the loader derives from the repository.
    fs::path workFolder() const { return modelsRoot() / "parakeet-ultra"; }
    fs::path download(const fs::path& to, bool force) {
        return AsrModelsLoader::download(to, force, ultra, ParakeetEncoderPrecision::int8, {}, context());
    }
    // Compares whole lines, so a changed word or path in the loader's message fails the test.
    bool logged(const std::string& line) const {
        const auto lines = logLines("AsrModels");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    // Read before the constructor's body and any test body run, so it holds the overrides as they
    // were before the test.
    const std::map<std::string, std::string> savedRevisions_ = ModelRegistry::revisionOverrides();
};

TEST_F(AsrModelsDownloadTest, ACompleteFolderIsReturnedWithoutTheNetwork) {
    fillFolder(workFolder(), ultraModels, "parakeet_vocab.json");
    EXPECT_EQ(download(workFolder(), false), workFolder());
    EXPECT_TRUE(logged("ASR models already present at: " + workFolder().string()));
    // The hub could have served every file, so an empty request list shows that the local check
    // alone decided.
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(AsrModelsDownloadTest, AForcedDownloadStartsFromAnEmptyWorkFolder) {
    // Missing at first: nothing to remove.
    EXPECT_EQ(download(workFolder(), true), workFolder());
    EXPECT_TRUE(AsrModelFiles::modelsExist(workFolder(), ultra, ParakeetEncoderPrecision::int8));
    EXPECT_TRUE(logged("Successfully downloaded ASR models"));

    // The folder is complete again by now, so only the force flag makes the second call download.
    // The stray file's absence shows that the folder was removed, not merely written over.
    touch(workFolder() / "stray.bin");
    download(workFolder(), true);
    EXPECT_FALSE(fs::exists(workFolder() / "stray.bin"));
    EXPECT_TRUE(AsrModelFiles::modelsExist(workFolder(), ultra, ParakeetEncoderPrecision::int8));
}

TEST_F(AsrModelsDownloadTest, AForcedDownloadRemovesOnlyTheFolderItWorksIn) {
    // The caller names another folder: the files go to its sibling named after the repository, and
    // only that sibling is removed.
    const fs::path custom = modelsRoot() / "custom";
    touch(custom / "keep.txt");
    touch(workFolder() / "stray.bin");
    EXPECT_EQ(download(custom, true), custom);
    EXPECT_TRUE(fs::exists(custom / "keep.txt"));
    EXPECT_FALSE(fs::exists(workFolder() / "stray.bin"));
    // The models lie in the sibling, yet the question is asked with the caller's path: a caller
    // can go on using the path it passed in.
    EXPECT_TRUE(AsrModelFiles::modelsExist(custom, ultra, ParakeetEncoderPrecision::int8));
}

TEST_F(AsrModelsDownloadTest, AForcedDownloadNeverFollowsALinkOutOfTheModelsRoot) {
    tamsel::testing::TemporaryDirectory outside;
    touch(outside.path() / "precious.txt");
    // The work folder is itself the link here. Removal has to drop the link and leave its target's
    // contents, and the download then creates a real directory in its place.
    fs::create_directory_symlink(outside.path(), workFolder());
    download(workFolder(), true);
    EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
    EXPECT_FALSE(fs::is_symlink(workFolder()));
    EXPECT_TRUE(AsrModelFiles::modelsExist(workFolder(), ultra, ParakeetEncoderPrecision::int8));
}

TEST_F(AsrModelsDownloadTest, DownloadThenLoad) {
    const AsrModels models = AsrModelsLoader::downloadAndLoad(
        workFolder(), std::nullopt, ultra, ParakeetEncoderPrecision::int8, std::nullopt, {}, context());
    EXPECT_TRUE(models.encoder && models.joint);
    EXPECT_EQ(models.vocabulary.size(), 3u);
}

TEST_F(AsrModelsDownloadTest, AMissingVocabularyIsFetchedAtTheModelsRevision) {
    ModelRegistry::setRevisionOverrides({{ultraRepo, "abc123"}});
    struct Case {
        std::size_t bytes;
        std::string line;
    };
    // Sizes are logged in whole KB, rounded down: 1023 / 1024 gives 0, where rounding to the
    // nearest would give 1, and 2048 / 1024 gives 2.
    for (const Case& c : {Case{1023, "Downloaded vocabulary parakeet_vocab.json (0 KB)"},
                          Case{2048, "Downloaded vocabulary parakeet_vocab.json (2 KB)"}}) {
        // Without this the second case would find the first case's file and fetch nothing.
        fs::remove_all(workFolder());
        // The content is only spaces, which is not JSON: fetching doesn't require a vocabulary
        // that parses.
        hub_.addFile(ultraRepo, "parakeet_vocab.json", std::string(c.bytes, ' '), {}, "abc123");
        AsrModelsLoader::ensureVocabularyDownloaded(ultra, ParakeetEncoderPrecision::int8, workFolder(),
                                                    context());
        EXPECT_EQ(fs::file_size(workFolder() / "parakeet_vocab.json"), c.bytes);
        EXPECT_TRUE(logged(c.line)) << c.line;
    }
    EXPECT_TRUE(logged("Vocabulary parakeet_vocab.json missing after model download; fetching directly"));
    EXPECT_EQ(
        hub_.requestsFor(LoopbackHubServer::resolvePath(ultraRepo, "parakeet_vocab.json", "abc123")).size(),
        2u);
    // The constructor also published the vocabulary at the default revision, so a loader that
    // ignored the override would have been served and would show up here.
    EXPECT_TRUE(hub_.requestsFor(LoopbackHubServer::resolvePath(ultraRepo, "parakeet_vocab.json")).empty());

    // Present: nothing is fetched.
    AsrModelsLoader::ensureVocabularyDownloaded(ultra, ParakeetEncoderPrecision::int8, workFolder(),
                                                context());
    EXPECT_EQ(
        hub_.requestsFor(LoopbackHubServer::resolvePath(ultraRepo, "parakeet_vocab.json", "abc123")).size(),
        2u);
}

TEST_F(AsrModelsDownloadTest, AFetchedVocabularyLargerThanAnyVocabularyIsNotWritten) {
    fs::remove_all(workFolder());
    // One byte over the limit is the smallest size that must be refused.
    hub_.addGeneratedFile(ultraRepo, "parakeet_vocab.json",
                          static_cast<std::int64_t>(VocabularyFile::maxFileBytes) + 1);
    EXPECT_THROW(AsrModelsLoader::ensureVocabularyDownloaded(ultra, ParakeetEncoderPrecision::int8,
                                                             workFolder(), context()),
                 platform::FileError);
    // A file left behind would count as present at the next call and would never be fetched again.
    EXPECT_FALSE(fs::exists(workFolder() / "parakeet_vocab.json"));
}

TEST_F(AsrModelsDownloadTest, ValidationLoadsEveryModelOfTheDefaultFolder) {
    const fs::path folder = AsrModelFiles::defaultCacheDirectory(ultra);
    // Nothing has filled the default folder yet, so validation stops at the missing files before
    // it loads a model.
    EXPECT_FALSE(AsrModelsLoader::isModelValid(ultra));
    EXPECT_TRUE(logged("Model validation failed: model files not found"));

    fillFolder(folder, ultraModels, "parakeet_vocab.json");
    EXPECT_TRUE(AsrModelsLoader::isModelValid(ultra));

    // Decoder.mlmodelc stays as a directory without this file, so the failure names the model that
    // would not load instead of reporting missing files.
    fs::remove(folder / "Decoder.mlmodelc" / "coremldata.bin");
    EXPECT_FALSE(AsrModelsLoader::isModelValid(ultra));
    const auto errors = warnings("AsrModels");
    // Asserted because back() on an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(errors.back().starts_with("Model validation failed: Decoder - ")) << errors.back();
}

} // namespace
} // namespace sonqua
