#include "Sonqua/Shared/Hub/FileDownloader.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Sha256.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sonqua::DownloadConfig;
using sonqua::DownloadError;
using sonqua::FileDownloader;
using sonqua::RemoteFile;
using tamsel::testing::filesBelow;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::LoopbackRequest;
using tamsel::testing::readFile;
using tamsel::testing::testRepo;
using tamsel::testing::writeFile;
using Outcome = FileDownloader::Outcome;

LoopbackHubServer::Tweak status(int code, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return [=](const LoopbackRequest&, LoopbackHubServer::Response& response) {
        response.status = code;
        response.setBody("{}", "application/json");
        for (const auto& [name, value] : headers)
            response.setHeader(name, value);
    };
}

LoopbackHubServer::Tweak headers(std::vector<std::pair<std::string, std::string>> fields) {
    return [=](const LoopbackRequest&, LoopbackHubServer::Response& response) {
        for (const auto& [name, value] : fields)
            response.setHeader(name, value);
    };
}

std::string sha256Of(std::string_view bytes) {
    platform::Sha256 hash;
    hash.update(bytes);
    return hash.finishHex();
}

LoopbackHubServer::Tweak body(std::string bytes, std::string type) {
    return
        [=](const LoopbackRequest&, LoopbackHubServer::Response& response) { response.setBody(bytes, type); };
}

LoopbackHubServer::Tweak stallAfter(std::int64_t bytes) {
    return
        [=](const LoopbackRequest&, LoopbackHubServer::Response& response) { response.stallAfter = bytes; };
}

LoopbackHubServer::Tweak closeAfter(std::int64_t bytes) {
    return
        [=](const LoopbackRequest&, LoopbackHubServer::Response& response) { response.closeAfter = bytes; };
}

class FileDownloaderTest : public tamsel::testing::HubTest {
protected:
    FileDownloaderTest() {
        hub_.addFile(testRepo, "model.bin", content_, {.etag = "\"v1\""});
        // Where the hub's redirects lead, as its stored files' do.
        hub_.addFile(testRepo, "stored/model.bin", content_);
    }

    // A redirect to `path` of this hub carrying `fields`.
    LoopbackHubServer::Tweak redirectTo(const std::string& path,
                                        std::vector<std::pair<std::string, std::string>> fields) const {
        return [target = hub_.baseURL() + path, fields](const LoopbackRequest&,
                                                        LoopbackHubServer::Response& response) {
            response.setBody("", "text/plain");
            response.setStatus(302);
            response.setHeader("Location", target);
            for (const auto& [name, value] : fields)
                response.setHeader(name, value);
        };
    }

    fs::path destination() const { return modelsRoot() / "repo" / "model.bin"; }
    fs::path partial() const { return modelsRoot() / "repo" / "model.bin.partial"; }
    fs::path sidecar() const { return modelsRoot() / "repo" / "model.bin.partial.etag"; }
    std::string resolve(std::string_view path = "model.bin") const {
        return LoopbackHubServer::resolvePath(testRepo, path);
    }

    Outcome ensure(RemoteFile file, DownloadConfig config = unwatchedConfig()) {
        return FileDownloader::ensure(file, testRepo, modelsRoot() / "repo" / file.path, "main", std::nullopt,
                                      config, std::nullopt, recordBytes(), context());
    }
    Outcome ensureModel(std::int64_t listedSize = 100) { return ensure({"model.bin", listedSize}); }
    auto ensureLater(std::int64_t listedSize = 100, DownloadConfig config = unwatchedConfig()) {
        return start([=, this] { return ensure({"model.bin", listedSize}, config); });
    }
    // One attempt of a transfer into the usual partial file.
    void downloadOnce(std::int64_t expectedSize = 100) {
        fs::create_directories(partial().parent_path());
        platform::HTTPRequest request(*platform::URL::fromString(hub_.baseURL() + resolve()));
        FileDownloader::download(request, "model.bin", expectedSize, "", partial(), nullptr, 1, 1.0,
                                 unwatchedConfig(), std::nullopt, context());
    }
    FileDownloader::ByteCallback recordBytes() {
        return [this](std::int64_t written, std::int64_t total) {
            lastBytes_ = written;
            lastTotal_ = total;
        };
    }
    template <class Case> DownloadError::Case failure(std::future<Outcome>& result) {
        try {
            result.get();
        } catch (const DownloadError& error) {
            EXPECT_TRUE(error.is<Case>()) << error.what();
            return error.value();
        }
        ADD_FAILURE() << "no error";
        return DownloadError::InvalidResponse{};
    }
    // Until the transfer has written this much (the server may have sent it long before).
    void waitForBytes(std::int64_t count) {
        ASSERT_TRUE(hub_.waitForStalls(1));
        while (lastBytes_ < count)
            std::this_thread::yield();
    }
    std::optional<std::string> fileHeader(std::size_t request, const std::string& name) const {
        return hub_.requestsFor(resolve()).at(request).header(name);
    }

    const std::string content_ = LoopbackHubServer::generatedBytes(0, 100);
    std::atomic<std::int64_t> lastBytes_{-1};
    std::atomic<std::int64_t> lastTotal_{-1};
};

TEST_F(FileDownloaderTest, ExistingAndEmptyFilesNeedNoRequest) {
    writeFile(destination(), "");
    EXPECT_EQ(ensureModel(), Outcome::alreadyPresent);
    fs::create_symlink(modelsRoot() / "nowhere", modelsRoot() / "repo" / "dangling.bin");
    EXPECT_EQ(ensure({"dangling.bin", 5}), Outcome::alreadyPresent);

    EXPECT_EQ(ensure({"sub/empty.txt", 0}), Outcome::createdEmpty);
    EXPECT_EQ(fs::file_size(modelsRoot() / "repo" / "sub" / "empty.txt"), 0u);
    EXPECT_TRUE(hub_.requests().empty());

    // An empty file that cannot be made is an error, not a success.
    EXPECT_THROW(ensure({std::string(300, 'n'), 0}), platform::FileError);
}

TEST_F(FileDownloaderTest, AFreshDownloadIsStreamedCheckedAndMovedIntoPlace) {
    environment_.set("HF_TOKEN", "secret");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(sidecar()));
    EXPECT_EQ(lastBytes_, 100);
    EXPECT_EQ(lastTotal_, 100);
    EXPECT_FALSE(fileHeader(0, "Range").has_value());
    EXPECT_EQ(fileHeader(0, "Authorization"), "Bearer secret");
}

TEST_F(FileDownloaderTest, FilePathsArePercentEncoded) {
    hub_.addFile(testRepo, "dir/a b+c%.bin", "spaced");
    EXPECT_EQ(ensure({"dir/a b+c%.bin", 6}), Outcome::downloaded);
    EXPECT_EQ(hub_.requests().at(0).target, "/Ravensk/test-coreml/resolve/main/dir/a%20b+c%25.bin");
}

TEST_F(FileDownloaderTest, APartialFileIsResumedWithItsValidator) {
    writeFile(partial(), content_.substr(0, 10));
    writeFile(sidecar(), "\"v1\"\n");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_EQ(fileHeader(0, "Range"), "bytes=10-");
    EXPECT_EQ(fileHeader(0, "If-Range"), "\"v1\"");
    EXPECT_EQ(logLines("DownloadUtils").front(), "Resuming model.bin from byte 10 (attempt 1)");
}

TEST_F(FileDownloaderTest, AFullAnswerToARangeRequestStartsOverAndReplacesTheValidator) {
    writeFile(partial(), "old bytes!");
    writeFile(sidecar(), "\"v0\"");
    hub_.enqueue(resolve(), closeAfter(50));
    EXPECT_THROW(downloadOnce(), platform::TransportError);
    EXPECT_EQ(fileHeader(0, "If-Range"), "\"v0\"");
    EXPECT_EQ(readFile(partial()), content_.substr(0, 50));
    EXPECT_EQ(readFile(sidecar()), "\"v1\"");

    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_EQ(fileHeader(1, "Range"), "bytes=50-");
    EXPECT_EQ(readFile(destination()), content_);
}

TEST_F(FileDownloaderTest, APartialFileWithoutAUsableValidatorStartsOver) {
    writeFile(partial(), "0123456789");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    fs::remove(destination());
    writeFile(partial(), "0123456789");
    writeFile(sidecar(), " \n\t");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_FALSE(fileHeader(0, "Range").has_value());
    EXPECT_FALSE(fileHeader(1, "Range").has_value());
    EXPECT_EQ(readFile(destination()), content_);
}

TEST_F(FileDownloaderTest, ACompletePartialFileIsUsedWithoutARequestUnlessItIsInvalid) {
    writeFile(partial(), content_);
    writeFile(sidecar(), "\"v1\"");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(fs::exists(sidecar()));

    fs::remove(destination());
    writeFile(partial(), "<!DOCTYPE html>" + std::string(85, ' '));
    writeFile(sidecar(), "\"v1\"");
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_EQ(hub_.requests().size(), 1u);
    EXPECT_FALSE(fileHeader(0, "Range").has_value());
    EXPECT_EQ(readFile(destination()), content_);
}

TEST_F(FileDownloaderTest, AWeakETagFallsBackToLastModified) {
    const std::string date = "Wed, 21 Oct 2015 07:28:00 GMT";
    hub_.addFile(testRepo, "model.bin", content_, {.etag = "W/\"weak\"", .lastModified = date});
    hub_.enqueue(resolve(), closeAfter(30));
    EXPECT_THROW(downloadOnce(), platform::TransportError);
    EXPECT_EQ(readFile(sidecar()), date);
    EXPECT_EQ(ensureModel(), Outcome::downloaded);
    EXPECT_EQ(fileHeader(1, "If-Range"), date);
    EXPECT_EQ(readFile(destination()), content_);

    fs::remove(destination());
    hub_.addFile(testRepo, "model.bin", content_, {.etag = "W/\"weak\""});
    hub_.enqueue(resolve(), closeAfter(30));
    EXPECT_THROW(downloadOnce(), platform::TransportError);
    EXPECT_FALSE(fs::exists(sidecar()));
}

TEST_F(FileDownloaderTest, AWholePartialFileOfUnknownSizeIsKeptWhenTheServerHasNothingAfterIt) {
    // The size is unknown, so a complete partial file is resumed; the server has no byte after its end.
    writeFile(partial(), content_);
    writeFile(sidecar(), "\"v1\"");
    EXPECT_EQ(ensureModel(-1), Outcome::downloaded);
    EXPECT_EQ(hub_.requestsFor(resolve()).size(), 1u);
    EXPECT_EQ(fileHeader(0, "Range"), "bytes=100-");
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_TRUE(warnings("DownloadUtils").empty());
}

TEST_F(FileDownloaderTest, ARefusedRangeOfAnotherTotalDiscardsThePartialFileAndStartsOver) {
    // Longer than the file: the range is refused, and the partial file is none of it.
    writeFile(partial(), content_ + "tail");
    writeFile(sidecar(), "\"v1\"");
    auto result = ensureLater(-1);
    advanceWhenParked(1s);
    EXPECT_EQ(result.get(), Outcome::downloaded);
    EXPECT_EQ(fileHeader(0, "Range"), "bytes=104-");
    EXPECT_FALSE(fileHeader(1, "Range").has_value());
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_EQ(warnings("DownloadUtils"),
              std::vector<std::string>{
                  "Download attempt 1 for model.bin failed: Downloaded artifact for model.bin is "
                  "invalid (server rejected resume range (416)); refusing to cache it. "
                  "Retrying in 1.0s."});
}

// What a file is checked against: its pinned digest, or what the hub announces of it on its answer or on
// the redirect to it. A file that differs fails at once (the same bytes would fail again: a retry would
// wait on the test's clock), naming both digests, and leaves nothing.
TEST_F(FileDownloaderTest, AFileIsCheckedAgainstItsPinnedOrAnnouncedDigest) {
    const std::string digest = sha256Of(content_);
    const std::string other = sha256Of("other");
    struct Case {
        const char* name;
        std::string pinned;
        std::vector<std::pair<std::string, std::string>> announced;
        bool onRedirect = false;
        std::string refusedFor; // the digest expected; empty: kept
    };
    const std::vector<Case> cases{
        {"pinned", digest, {}, false, ""},
        {"pinned, served other bytes", other, {}, false, other},
        {"announced on the answer", "", {{"X-Linked-Etag", "\"" + digest + "\""}}, false, ""},
        {"announced other bytes on the answer", "", {{"X-Linked-Etag", other}}, false, other},
        {"announced on the redirect", "", {{"X-Linked-Size", "100"}, {"X-Linked-Etag", digest}}, true, ""},
        {"announced other bytes on the redirect", "", {{"X-Linked-Etag", "\"" + other + "\""}}, true, other},
        {"pinned over what is announced", digest, {{"X-Linked-Etag", other}}, false, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fs::remove_all(modelsRoot() / "repo");
        hub_.enqueue(resolve(), test.onRedirect ? redirectTo(resolve("stored/model.bin"), test.announced)
                                                : headers(test.announced));
        const RemoteFile file{"model.bin", 100, test.pinned};
        if (test.refusedFor.empty()) {
            EXPECT_EQ(ensure(file), Outcome::downloaded);
            EXPECT_EQ(readFile(destination()), content_);
            continue;
        }
        try {
            ensure(file);
            ADD_FAILURE() << "a file of other bytes was kept";
        } catch (const DownloadError& error) {
            EXPECT_EQ(error.errorDescription(), "Failed to download model.bin: the file's SHA-256 is " +
                                                    digest + " where " + test.refusedFor +
                                                    " is expected; it was not kept");
        }
        EXPECT_EQ(filesBelow(modelsRoot() / "repo"), std::vector<std::string>{});
    }
}

// An announced size is checked as a pinned one: a file of another size is refused after every attempt.
TEST_F(FileDownloaderTest, AFileOfAnotherSizeThanAnnouncedIsRefused) {
    hub_.always(resolve(), redirectTo(resolve("stored/model.bin"), {{"X-Linked-Size", "99"}}));
    auto result = ensureLater(-1);
    for (const auto wait : {1s, 2s, 4s})
        advanceWhenParked(wait);
    const auto invalid = failure<DownloadError::InvalidArtifact>(result);
    EXPECT_EQ(std::get<DownloadError::InvalidArtifact>(invalid).reason,
              "size mismatch (expected 99 bytes, got 100)");
    EXPECT_EQ(filesBelow(modelsRoot() / "repo"), std::vector<std::string>{});
}

// A partial file a kill left whole is checked and taken without a request; one of other bytes is fetched
// again.
TEST_F(FileDownloaderTest, AWholePartialFileIsCheckedAgainstItsPinsBeforeItIsTaken) {
    writeFile(partial(), content_);
    writeFile(sidecar(), "\"v1\"");
    EXPECT_EQ(ensure({"model.bin", 100, sha256Of(content_)}), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_TRUE(hub_.requests().empty());

    fs::remove(destination());
    writeFile(partial(), std::string(100, 'x'));
    writeFile(sidecar(), "\"v1\"");
    EXPECT_EQ(ensure({"model.bin", 100, sha256Of(content_)}), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    ASSERT_EQ(hub_.requests().size(), 1u);
    EXPECT_FALSE(fileHeader(0, "Range").has_value());
}

// Garbage longer than the pinned size is refused from its length, before a byte of it is kept.
TEST_F(FileDownloaderTest, AnAnswerLongerThanThePinnedSizeIsRefusedBeforeItsBody) {
    hub_.addFile(testRepo, "big.bin", LoopbackHubServer::generatedBytes(0, 5000));
    auto result = start([this] { return ensure({"big.bin", 100}); });
    for (const auto wait : {1s, 2s, 4s})
        advanceWhenParked(wait);
    const auto invalid = failure<DownloadError::InvalidArtifact>(result);
    EXPECT_EQ(std::get<DownloadError::InvalidArtifact>(invalid).reason,
              "size mismatch (expected 100 bytes, got 5000)");
    EXPECT_EQ(lastBytes_, -1);
    EXPECT_EQ(filesBelow(modelsRoot() / "repo"), std::vector<std::string>{});
}

TEST_F(FileDownloaderTest, HTMLInsteadOfModelBytesIsNeverCached) {
    // Of the file's length: the page is refused for what it is, not for its size.
    std::string page = "\n<!DOCTYPE html><html>rate limited</html>";
    page.resize(content_.size(), ' ');
    hub_.enqueue(resolve(), body(page, "application/octet-stream"));
    hub_.enqueue(resolve(), body(content_, "text/HTML; charset=utf-8"));
    auto result = ensureLater();
    advanceWhenParked(1s);
    advanceWhenParked(2s);
    EXPECT_EQ(result.get(), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    const auto lines = warnings("DownloadUtils");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("(response body begins with HTML markup)"), std::string::npos);
    EXPECT_NE(lines[1].find("(server returned Content-Type: text/html; charset=utf-8)"), std::string::npos);
}

TEST_F(FileDownloaderTest, AWrongSizeFailsAfterEveryAttempt) {
    auto result = ensureLater(120);
    for (auto wait : {1s, 2s, 4s})
        advanceWhenParked(wait);
    const auto invalid = failure<DownloadError::InvalidArtifact>(result);
    EXPECT_EQ(std::get<DownloadError::InvalidArtifact>(invalid).reason,
              "size mismatch (expected 120 bytes, got 100)");
    EXPECT_EQ(hub_.requests().size(), 4u);
    EXPECT_FALSE(fs::exists(partial()));
    EXPECT_FALSE(fs::exists(destination()));
}

TEST_F(FileDownloaderTest, RateLimitsHonourRetryAfterUpToThirtySeconds) {
    hub_.enqueue(resolve(), status(429, {{"Retry-After", "120"}}));
    auto result = ensureLater();
    ASSERT_TRUE(clock_.waitForSleepers(1));
    clock_.advance(29s);
    EXPECT_EQ(hub_.requests().size(), 1u);
    clock_.advance(1s);
    EXPECT_EQ(result.get(), Outcome::downloaded);
    EXPECT_EQ(warnings("DownloadUtils"),
              std::vector<std::string>{
                  "Download attempt 1 for model.bin failed: Hugging Face rate limit encountered: "
                  "Rate limited while downloading model.bin (HTTP 429). Retrying in 30.0s (server "
                  "Retry-After)."});
}

TEST_F(FileDownloaderTest, ServerErrorsAreRetriedAndClientErrorsAreNot) {
    hub_.enqueue(resolve(), status(500));
    hub_.enqueue(resolve(), status(503));
    auto retried = ensureLater();
    advanceWhenParked(1s);
    advanceWhenParked(2s);
    EXPECT_EQ(retried.get(), Outcome::downloaded);

    fs::remove(destination());
    hub_.enqueue(resolve(), status(404));
    auto refused = ensureLater();
    const auto failed = failure<DownloadError::DownloadFailed>(refused);
    EXPECT_EQ(DownloadError(failed).errorDescription(),
              "Failed to download model.bin: The server answered with HTTP status 404.");
    EXPECT_EQ(hub_.requests().size(), 4u);
}

TEST_F(FileDownloaderTest, AStalledTransferIsCancelledByTheWatchdogAndResumed) {
    hub_.enqueue(resolve(), stallAfter(40));
    auto result = ensureLater(100, DownloadConfig::defaultConfig());
    waitForBytes(40);
    advanceWhenParked(120s); // the watchdog's first window
    advanceWhenParked(1s);   // the back-off before the next attempt
    EXPECT_EQ(result.get(), Outcome::downloaded);
    EXPECT_EQ(readFile(destination()), content_);
    EXPECT_EQ(fileHeader(1, "Range"), "bytes=40-");
    const auto lines = warnings("DownloadUtils");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Download of model.bin stalled (<1048576 bytes in 120s); cancelling for retry.");
    EXPECT_EQ(lines[1],
              "Download attempt 1 for model.bin failed: Download of model.bin stalled (no meaningful "
              "progress for 120s); cancelled for retry. Retrying in 1.0s.");
}

TEST_F(FileDownloaderTest, ATransferThatKeepsUpIsNotStalled) {
    const std::int64_t size = 3 << 20;
    hub_.addGeneratedFile(testRepo, "big.bin", size);
    hub_.enqueue(resolve("big.bin"), stallAfter(2 << 20));
    auto result = start([&] { return ensure({"big.bin", size}, DownloadConfig::defaultConfig()); });
    waitForBytes(2 << 20);
    advanceWhenParked(120s);
    ASSERT_TRUE(clock_.waitForSleepers(1)); // watching the next window
    hub_.releaseStalls();
    EXPECT_EQ(result.get(), Outcome::downloaded);
    EXPECT_EQ(hub_.requests().size(), 1u);
    EXPECT_EQ(fs::file_size(modelsRoot() / "repo" / "big.bin"), static_cast<std::uintmax_t>(size));
}

TEST_F(FileDownloaderTest, WithStallDetectionOffNoWatchdogRuns) {
    hub_.enqueue(resolve(), stallAfter(10));
    auto result = ensureLater(100, DownloadConfig(1800, 0, 120, 4));
    ASSERT_TRUE(hub_.waitForStalls(1));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(clock_.sleeperCount(), 0u);
    hub_.releaseStalls();
    EXPECT_EQ(result.get(), Outcome::downloaded);
}

TEST_F(FileDownloaderTest, CancellingTheCallerEndsTheTransferWithoutARetry) {
    hub_.enqueue(resolve(), stallAfter(10));
    auto result = ensureLater();
    waitForBytes(10);
    stop_.request_stop();
    try {
        result.get();
        FAIL() << "no error";
    } catch (const platform::TransportError& error) {
        EXPECT_EQ(error.kind(), platform::TransportError::Kind::cancelled);
    }
    EXPECT_EQ(readFile(partial()), content_.substr(0, 10));
    EXPECT_EQ(hub_.requests().size(), 1u);

    // Cancelled before it starts.
    EXPECT_THROW(ensureModel(), platform::CancellationError);
    EXPECT_EQ(hub_.requests().size(), 1u);
}

TEST_F(FileDownloaderTest, OfflineNothingIsTouched) {
    sonqua::HFClient::setOfflineMode(true);
    auto result = ensureLater();
    EXPECT_EQ(
        std::get<DownloadError::NetworkDisabled>(failure<DownloadError::NetworkDisabled>(result)).operation,
        "download(model.bin)");
    try {
        FileDownloader::fetchData(*platform::URL::fromString(hub_.baseURL() + resolve()), "vocab", 4, 1.0,
                                  context());
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), "Sonqua offline mode: fetchFile(vocab) blocked");
    }
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(fs::exists(partial()));
}

TEST_F(FileDownloaderTest, SmallFilesAreFetchedWholeWithTheSameChecks) {
    const auto url = *platform::URL::fromString(hub_.baseURL() + resolve());
    EXPECT_EQ(FileDownloader::fetchData(url, "model", 4, 1.0, context()), content_);

    hub_.enqueue(resolve(), status(503));
    hub_.enqueue(resolve(), body("", "application/octet-stream"));
    hub_.enqueue(resolve(), body("<html>", "application/octet-stream"));
    auto result = start([&] { return FileDownloader::fetchData(url, "model", 4, 1.0, context()); });
    for (auto wait : {1s, 2s, 4s})
        advanceWhenParked(wait);
    EXPECT_EQ(result.get(), content_);
    const auto lines = warnings("DownloadUtils");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("(empty file)"), std::string::npos);
    EXPECT_NE(lines[2].find("(response body begins with HTML markup)"), std::string::npos);
}

} // namespace
