#include "Sonqua/Shared/Hub/AssetDownloader.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/NetworkAccess.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/TestFiles.h"

namespace {

using tamsel::testing::readFile;
using tamsel::testing::writeFile;

namespace fs = std::filesystem;
using sonqua::AssetDownloader;
using tamsel::testing::LoopbackHubServer;

constexpr const char* assetRepo = "Ravensk/kokoro-82m-coreml";

class AssetDownloaderTest : public tamsel::testing::HubTest {
protected:
    AssetDownloaderTest() {
        environment_.set("TMPDIR", temporary_.path().string());
        hub_.addFile(assetRepo, "lexicon.json", "{\"word\":\"wɜːd\"}");
    }

    AssetDownloader::Descriptor descriptor(const std::string& path, bool skipIfExists,
                                           AssetDownloader::TransferMode mode) const {
        return {"lexicon",
                *platform::URL::fromString(hub_.baseURL() + LoopbackHubServer::resolvePath(assetRepo, path)),
                destination(), skipIfExists, std::move(mode)};
    }
    fs::path destination() const { return modelsRoot() / "assets" / "lexicon.json"; }
    fs::path ensure(const AssetDownloader::Descriptor& asset) {
        return AssetDownloader::ensure(asset, platform::HTTPSession(), logger_);
    }

    tamsel::testing::TemporaryDirectory temporary_;
    sonqua::AppLogger logger_{"Assets"};
    const AssetDownloader::TransferMode file_ =
        AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover);
    const AssetDownloader::TransferMode data_ =
        AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter);
};

TEST_F(AssetDownloaderTest, AnExistingFileIsReusedWithoutARequest) {
    writeFile(destination(), "");
    EXPECT_EQ(ensure(descriptor("lexicon.json", true, file_)), destination());
    EXPECT_EQ(readFile(destination()), "");
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_TRUE(logLines("Assets").empty());
}

TEST_F(AssetDownloaderTest, AFileIsReplacedOnSuccessAndKeptOnFailure) {
    writeFile(destination(), "old");
    EXPECT_EQ(ensure(descriptor("lexicon.json", false, file_)), destination());
    EXPECT_EQ(readFile(destination()), "{\"word\":\"wɜːd\"}");
    EXPECT_EQ(logLines("Assets"), (std::vector<std::string>{"Downloading lexicon\u2026",
                                                            "Cached lexicon at " + destination().string()}));
    // No header of any kind is added, the token included.
    environment_.set("HF_TOKEN", "secret");
    writeFile(destination(), "old");
    try {
        ensure(descriptor("missing.json", false, file_));
        FAIL() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_STREQ(error.what(), "Unexpected response (status 404) while downloading lexicon");
    }
    EXPECT_EQ(readFile(destination()), "old");
    EXPECT_FALSE(hub_.requests().back().header("Authorization").has_value());
    EXPECT_TRUE(fs::is_empty(temporary_.path()));
}

TEST_F(AssetDownloaderTest, BytesAreWrittenAtomically) {
    EXPECT_EQ(ensure(descriptor("lexicon.json", true, data_)), destination());
    EXPECT_EQ(readFile(destination()), "{\"word\":\"wɜːd\"}");

    auto failing = descriptor("lexicon.json", false,
                              AssetDownloader::TransferMode::data([](std::string_view, const fs::path&) {
                                  throw platform::FileError("disk full");
                              }));
    EXPECT_THROW(ensure(failing), platform::FileError);
    EXPECT_EQ(readFile(destination()), "{\"word\":\"wɜːd\"}");
}

TEST_F(AssetDownloaderTest, SmallAssetsAreFetchedIntoMemoryWithoutRetries) {
    const auto url = *platform::URL::fromString(hub_.baseURL() +
                                                LoopbackHubServer::resolvePath(assetRepo, "lexicon.json"));
    EXPECT_EQ(AssetDownloader::fetchData(url, "lexicon", platform::HTTPSession(), logger_),
              "{\"word\":\"wɜːd\"}");
    hub_.enqueue(LoopbackHubServer::resolvePath(assetRepo, "lexicon.json"),
                 [](const auto&, LoopbackHubServer::Response& r) { r.status = 500; });
    try {
        AssetDownloader::fetchData(url, "lexicon", platform::HTTPSession(), logger_);
        FAIL() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.statusCode(), 500);
    }
    EXPECT_EQ(hub_.requests().size(), 2u);
}

TEST_F(AssetDownloaderTest, TheOfflineSwitchStillStopsTheRequest) {
    platform::NetworkAccess::setOffline(true);
    EXPECT_THROW(ensure(descriptor("lexicon.json", false, file_)), platform::NetworkOfflineError);
    EXPECT_TRUE(hub_.requests().empty());
}

TEST(AssetFileMoverTest, AMoveAcrossFileSystemsCopiesBesideTheDestinationFirst) {
    tamsel::testing::TemporaryDirectory target;
    const fs::path source = fs::path("/dev/shm") / ("tamsel-asset-" + std::to_string(::getpid()));
    struct stat sourceFolder {};
    struct stat targetFolder {};
    if (::stat("/dev/shm", &sourceFolder) != 0 || ::stat(target.path().c_str(), &targetFolder) != 0 ||
        sourceFolder.st_dev == targetFolder.st_dev)
        GTEST_SKIP() << "needs two file systems";
    writeFile(source, "new");
    writeFile(target.path() / "asset.bin", "old");
    AssetDownloader::defaultFileMover(source, target.path() / "asset.bin");
    EXPECT_EQ(readFile(target.path() / "asset.bin"), "new");
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(std::distance(fs::directory_iterator(target.path()), fs::directory_iterator()), 1);
}

} // namespace
