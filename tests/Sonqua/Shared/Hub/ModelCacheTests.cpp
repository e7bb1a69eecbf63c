/*
 * Runs the model cache's checks and repairs on real files, with no hub involved. A test lays out a
 * small folder below a temporary directory, calls the static functions of ModelCache on it, and
 * then looks at the return value or error, at what is left on disk and at what was logged. The log
 * is captured for the whole test and is not emptied between calls, so a check on the messages also
 * sees those of earlier steps, and the order of the steps matters.
 */
#include "Sonqua/Shared/Hub/ModelCache.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

using tamsel::testing::readFile;
using tamsel::testing::writeFile;

namespace fs = std::filesystem;
using sonqua::ModelCache;
using sonqua::ModelFileError;

class ModelCacheTest : public ::testing::Test {
protected:
    ModelCacheTest() { sonqua::AppLogger::setMirrorsToConsole(false); }
    ~ModelCacheTest() override { sonqua::AppLogger::setMirrorsToConsole(savedMirrors_); }

    // Keeps only the "DownloadUtils" category, in the order logged, so that lines from other
    // categories cannot upset an exact comparison.
    std::vector<std::string> messages() const {
        std::vector<std::string> lines;
        for (const auto& entry : capture_.entries()) {
            if (entry.category == "DownloadUtils")
                lines.push_back(entry.message);
        }
        return lines;
    }

    // The fixture does not create this folder; the first file a test writes below it does.
    fs::path dir() const { return root_.path() / "repo"; }

    tamsel::testing::TemporaryDirectory root_;
    platform::LogCapture capture_;
    // Read before the constructor's body turns mirroring off, because member initializers run
    // first. The destructor can therefore restore the value found, which matters since the setting
    // is static and outlives the test.
    bool savedMirrors_ = sonqua::AppLogger::mirrorsToConsole();
};

TEST_F(ModelCacheTest, TheRevisionMarkerTiesAFolderToItsRevision) {
    const std::string commit = "df2625ac79a7ac6b65ad868fee6d80f320da4232";
    writeFile(dir() / "a.bin", "x");
    // A folder without a marker counts as "main" and as no pinned commit.
    EXPECT_TRUE(ModelCache::isCurrent(dir(), "main"));
    EXPECT_FALSE(ModelCache::isCurrent(dir(), commit));

    // The folder already passes for "main", so preparing it keeps the files.
    ModelCache::prepareForDownload(dir(), "main");
    EXPECT_TRUE(fs::exists(dir() / "a.bin"));

    // The unmarked folder is stale for a commit: its contents go, and the new marker is the one
    // entry left.
    ModelCache::prepareForDownload(dir(), commit);
    EXPECT_FALSE(fs::exists(dir() / "a.bin"));
    EXPECT_EQ(readFile(dir() / ".sonqua-revision"), commit + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);

    // Spaces and line ends around the revision are ignored when the marker is read.
    writeFile(dir() / ".sonqua-revision", " " + commit + " \n\n");
    EXPECT_TRUE(ModelCache::isCurrent(dir(), commit));
    // A marker naming something else is stale even for "main"; only its absence stands for "main".
    writeFile(dir() / ".sonqua-revision", "other\n");
    EXPECT_FALSE(ModelCache::isCurrent(dir(), "main"));
    // The byte 0xFF cannot occur in UTF-8. The marker must be refused, not read as "main" with the
    // bad byte dropped.
    writeFile(dir() / ".sonqua-revision", "main\xFF");
    EXPECT_FALSE(ModelCache::isCurrent(dir(), "main"));

    // Wiped for "main": no marker is written.
    ModelCache::prepareForDownload(dir(), "main");
    EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ModelCacheTest, BundlesMustHoldTheirMarkerAndNoPartialFiles) {
    // One fault each: a file with a bundle's name, a bundle without its marker, and a bundle with
    // the marker but an unfinished file deep inside a hidden folder. "Good.mlmodelc" is complete,
    // because a name that is nothing but ".partial" is not an unfinished download.
    writeFile(dir() / "Plain.mlmodelc", "not a folder");
    writeFile(dir() / "NoMarker.mlmodelc" / "weights.bin", "w");
    writeFile(dir() / "Partial.mlmodelc" / "coremldata.bin", "m");
    writeFile(dir() / "Partial.mlmodelc" / "weights" / ".hidden" / "w.bin.partial", "p");
    writeFile(dir() / "Good.mlmodelc" / "coremldata.bin", "m");
    writeFile(dir() / "Good.mlmodelc" / ".partial", "a hidden file, not a side file");
    writeFile(dir() / "empty.json", "");

    // The result is in byte order, capitals first. "empty.json" is not listed: a plain file has to
    // exist, but its size is not looked at.
    EXPECT_EQ(
        ModelCache::incompleteFiles(dir(), {"Plain.mlmodelc", "NoMarker.mlmodelc", "Partial.mlmodelc",
                                            "Good.mlmodelc", "empty.json", "vocab.txt"}),
        (std::vector<std::string>{"NoMarker.mlmodelc", "Partial.mlmodelc", "Plain.mlmodelc", "vocab.txt"}));
    // This check asks only whether the path exists, so the file posing as "Plain.mlmodelc" passes
    // here although it was incomplete above.
    EXPECT_EQ(
        ModelCache::missingModels(dir(), {"Plain.mlmodelc", "vocab.txt", "empty.json", "Absent.mlmodelc"}),
        (std::vector<std::string>{"Absent.mlmodelc", "vocab.txt"}));
    // Of all the faults found so far, only the missing marker is logged in this category.
    EXPECT_EQ(messages(), std::vector<std::string>{"Missing coremldata.bin in NoMarker.mlmodelc"});

    // Turns the outcome into a pair that can be compared. When nothing is thrown the text is
    // "valid"; the code beside it is then a filler, so the text is what tells the two apart.
    const auto codeOf = [&](const std::string& name) {
        try {
            ModelCache::validateCompiledModelLayout(dir() / name, name);
        } catch (const ModelFileError& error) {
            return std::pair(error.code(), std::string(error.what()));
        }
        return std::pair(ModelFileError::Code::fileNoSuchFile, std::string("valid"));
    };
    EXPECT_EQ(codeOf("Absent.mlmodelc"), std::pair(ModelFileError::Code::fileNoSuchFile,
                                                   std::string("Model file not found: Absent.mlmodelc")));
    EXPECT_EQ(codeOf("Plain.mlmodelc"),
              std::pair(ModelFileError::Code::fileReadCorruptFile,
                        std::string("Model path is not a directory: Plain.mlmodelc")));
    EXPECT_EQ(codeOf("NoMarker.mlmodelc").second, "Missing coremldata.bin in model: NoMarker.mlmodelc");
}

TEST_F(ModelCacheTest, UndersizedFilesAreListedAgainstTheListing) {
    writeFile(dir() / "short.bin", "12345");
    writeFile(dir() / "full.bin", "1234567890");
    // Paths are compared after "q8/" is taken off. "short.bin" has 5 of 10 bytes and "gone.bin"
    // counts as 0 of 100. The last two do not exist either, but a size of -1 or 0 gives nothing to
    // fall short of, so they are left out.
    const std::vector<sonqua::RemoteFile> remote{{"q8/short.bin", 10},
                                                 {"q8/full.bin", 10},
                                                 {"q8/gone.bin", 100},
                                                 {"q8/unknown.bin", -1},
                                                 {"q8/empty", 0}};
    EXPECT_EQ(ModelCache::undersizedFiles(remote, dir(), "q8"),
              (std::vector<std::string>{"gone.bin (0/100 bytes)", "short.bin (5/10 bytes)"}));
    // With no sub-path to take off, the name is reported as listed.
    EXPECT_EQ(ModelCache::undersizedFiles({{"q8/x.bin", 3}}, dir(), std::nullopt),
              std::vector<std::string>{"q8/x.bin (0/3 bytes)"});
}

TEST_F(ModelCacheTest, BlockingFilesAndLinksBelowTheRootGiveWayToFolders) {
    const fs::path root = root_.path() / "Models";
    writeFile(root / "repo", "a file where a folder belongs");
    // The file at "repo" stands where a parent folder is needed, so it is removed, with a log
    // line, before both levels are made.
    ModelCache::createDirectoryRobustly(root / "repo" / "sub", root);
    EXPECT_TRUE(fs::is_directory(root / "repo" / "sub"));
    EXPECT_EQ(messages(), std::vector<std::string>{"Removing file blocking directory creation: " +
                                                   (root / "repo").string()});

    // A link is replaced, and what it points to is left alone.
    const fs::path outside = root_.path() / "outside";
    fs::create_directories(outside);
    fs::create_symlink(outside, root / "linked");
    ModelCache::createDirectoryRobustly(root / "linked" / "deep", root);
    EXPECT_FALSE(fs::is_symlink(root / "linked"));
    EXPECT_TRUE(fs::is_directory(root / "linked" / "deep"));
    EXPECT_TRUE(fs::is_empty(outside));

    // Nothing at or above the root is removed.
    const fs::path blocked = root_.path() / "blocked";
    writeFile(blocked, "keep me");
    // Here the blocking file is the root itself, so the call must throw and leave its text as it
    // was.
    EXPECT_THROW(ModelCache::createDirectoryRobustly(blocked / "repo", blocked), platform::FileError);
    EXPECT_EQ(readFile(blocked), "keep me");
    // A target outside the root is refused with the same error.
    EXPECT_THROW(ModelCache::createDirectoryRobustly(root_.path() / "elsewhere", root), platform::FileError);

    // Repeating the call on a folder that exists removes nothing and so logs nothing.
    const auto before = messages().size();
    ModelCache::createDirectoryRobustly(root / "repo" / "sub", root);
    EXPECT_EQ(messages().size(), before);
}

TEST_F(ModelCacheTest, PurgingDeletesTheFolderAndIsQuietWhenItIsGone) {
    writeFile(dir() / "a" / "b.bin", "x");
    ModelCache::purgeCorruptedCache(dir());
    EXPECT_FALSE(fs::exists(dir()));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"Successfully deleted corrupted cache at " + dir().string()});
    // The folder is already gone: the call neither throws nor adds a second line.
    ModelCache::purgeCorruptedCache(dir());
    EXPECT_EQ(messages().size(), 1u);
}

} // namespace
