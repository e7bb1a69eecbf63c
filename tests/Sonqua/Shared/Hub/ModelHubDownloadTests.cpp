/*
 * Downloads through ModelHub from a loopback server and checks the four things a caller can
 * observe: the files on disk, the progress reports, the log lines and the requests the server
 * received. A test first publishes files or overrides a response, then starts the download, which
 * lists the repository, picks the wanted paths and transfers them. Repository downloads report
 * fractions up to 0.5, folder downloads up to 1.0. The tests at the end need no server: they call
 * the include rule and the progress arithmetic directly.
 */
#include "Sonqua/Shared/Hub/ModelHub.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/ConcurrentProgress.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ProgressReporter.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using sonqua::DownloadError;
using sonqua::DownloadPhase;
using sonqua::DownloadProgress;
using sonqua::ModelHub;
using sonqua::Repo;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::LoopbackRequest;
using tamsel::testing::readFile;
using tamsel::testing::vadBundle;
using tamsel::testing::vadRepo;

// Adds a progress recorder to the hub fixture, along with helpers for the small repository that
// several tests share.
class ModelHubDownloadTest : public tamsel::testing::HubTest {
protected:
    sonqua::DownloadProgressHandler recorder() {
        // The handler holds a pointer to the fixture, so it must not be called after the test
        // ends. It takes the lock because a folder download may report from several transfers at
        // once.
        return [this](const DownloadProgress& progress) {
            std::lock_guard lock(mutex_);
            reports_.push_back(progress);
        };
    }
    // Returns a copy made under the lock, so a test can walk through it without holding the mutex.
    std::vector<DownloadProgress> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    void downloadRepo(Repo repo, std::set<std::string> additional = {}) {
        ModelHub::download(repo, modelsRoot(), std::nullopt, additional, unwatchedConfig(), recorder(),
                           std::nullopt, context());
    }
    // Counts transfers alone: file contents are requested below "/resolve/", while listings use
    // the tree path.
    std::size_t fileRequests() const {
        std::size_t count = 0;
        for (const auto& request : hub_.requests())
            count += request.path.find("/resolve/") != std::string::npos ? 1 : 0;
        return count;
    }
    // Three of the five files are wanted: the two of the required bundle and "config.json". The
    // README and the other bundle are there to show that the filter leaves them out.
    void addVad() {
        hub_.addFile(vadRepo, fmt::format("{}/coremldata.bin", vadBundle), "marker");
        hub_.addFile(vadRepo, fmt::format("{}/weights/weight.bin", vadBundle), std::string(1000, 'w'));
        hub_.addFile(vadRepo, "config.json", "{}");
        hub_.addFile(vadRepo, "README.md", "# not wanted");
        hub_.addFile(vadRepo, "Other.mlmodelc/coremldata.bin", "not wanted");
    }

    // Guards reports_ in the handler and in reports().
    std::mutex mutex_;
    std::vector<DownloadProgress> reports_;
};

TEST_F(ModelHubDownloadTest, ARepositoryDownloadFetchesWhatIsRequiredAndReportsTheFirstHalf) {
    addVad();
    downloadRepo(Repo::vad);

    const fs::path folder = modelsRoot() / "silero-vad";
    EXPECT_EQ(readFile(folder / vadBundle / "weights" / "weight.bin"), std::string(1000, 'w'));
    EXPECT_TRUE(fs::exists(folder / vadBundle / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(folder / "config.json"));
    EXPECT_FALSE(fs::exists(folder / "README.md"));
    EXPECT_FALSE(fs::exists(folder / "Other.mlmodelc"));
    // A folder filled from the default revision carries no marker.
    EXPECT_FALSE(fs::exists(folder / ".sonqua-revision"));

    const auto progress = reports();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), DownloadProgress(0.0, DownloadPhase::listing()));
    // The last report counts all three files yet stands at 0.5, which is where a repository
    // download ends.
    EXPECT_EQ(progress.back(), DownloadProgress(0.5, DownloadPhase::downloading(3, 3)));
    for (const auto& report : progress)
        EXPECT_LE(report.fractionCompleted, 0.5);
    EXPECT_EQ(
        logLines("DownloadUtils"),
        (std::vector<std::string>{"Downloading silero-vad from HuggingFace...", "Found 3 files to download",
                                  "Downloaded 3/3 files", "Downloaded all required models for silero-vad"}));

    // A warm cache costs one listing and no transfer.
    reports_.clear();
    // Taken before the second run, so that an unchanged count proves nothing was transferred
    // again.
    const auto transfers = fileRequests();
    downloadRepo(Repo::vad);
    // With nothing left to transfer the listing is the only report; the fraction does not move on
    // to 0.5.
    EXPECT_EQ(reports(), std::vector<DownloadProgress>{DownloadProgress(0.0, DownloadPhase::listing())});
    EXPECT_EQ(fileRequests(), transfers);
    EXPECT_EQ(logLines("DownloadUtils").back(), "Downloaded all required models for silero-vad");
}

TEST_F(ModelHubDownloadTest, FilesOfUnknownSizeReportByCountAndLogEveryTenth) {
    // A listed size of -1 means unknown. With even one byte total missing, progress has to be
    // counted in files; here no file has a size, and there are 25 in all.
    hub_.addFile(vadRepo, fmt::format("{}/coremldata.bin", vadBundle), "marker", {.listedSize = -1});
    for (int index = 0; index < 24; ++index)
        hub_.addFile(vadRepo, fmt::format("extra{:02}.json", index), "{}", {.listedSize = -1});
    downloadRepo(Repo::vad);

    std::vector<double> fractions;
    for (const auto& report : reports()) {
        // Leaves out the listing report, so that one fraction per finished file remains.
        if (report.phase.get<DownloadPhase::Downloading>())
            fractions.push_back(report.fractionCompleted);
    }
    ASSERT_EQ(fractions.size(), 25u);
    // File n of 25 gives 0.5 * n / 25: the tenth reports 0.2 and the last 0.5.
    for (std::size_t index = 0; index < fractions.size(); ++index)
        EXPECT_DOUBLE_EQ(fractions[index], 0.5 * static_cast<double>(index + 1) / 25);
    std::vector<std::string> counted;
    for (const auto& line : logLines("DownloadUtils")) {
        // Both ends are tested because the closing line, "Downloaded all required models for
        // silero-vad", begins the same way.
        if (line.starts_with("Downloaded ") && line.ends_with(" files"))
            counted.push_back(line);
    }
    // Logged at each tenth file and once more at the last, though 25 is not a multiple of ten.
    EXPECT_EQ(counted, (std::vector<std::string>{"Downloaded 10/25 files", "Downloaded 20/25 files",
                                                 "Downloaded 25/25 files"}));
}

TEST_F(ModelHubDownloadTest, APinnedRevisionReplacesAStaleFolderAndMarksIt) {
    const std::string commit(Repo(Repo::diarizer).revision());
    const auto required = sonqua::ModelNames::getRequiredModelNames(Repo::diarizer, std::nullopt);
    // Published at the pinned commit alone, so a download that asked for another revision would
    // not find them.
    for (const auto& name : required)
        hub_.addFile("Ravensk/speaker-diarization-coreml", name + "/coremldata.bin", "m", {}, commit);
    const fs::path folder = modelsRoot() / Repo(Repo::diarizer).folderName();
    fs::create_directories(folder);
    // The folder has a file but no marker, so it does not belong to the pinned commit and must be
    // emptied first. The temporary stream closes at the end of the statement, which puts the file
    // on disk before the download starts.
    std::ofstream(folder / "stale.bin") << "old";

    downloadRepo(Repo::diarizer);
    EXPECT_EQ(readFile(folder / ".sonqua-revision"), commit + "\n");
    EXPECT_FALSE(fs::exists(folder / "stale.bin"));
    for (const auto& name : required)
        EXPECT_TRUE(fs::exists(folder / name / "coremldata.bin")) << name;
    // The first request is the listing, and it must already name the commit; a listing of "main"
    // could describe other files than those fetched.
    EXPECT_EQ(hub_.requests().front().target,
              "/api/models/Ravensk/speaker-diarization-coreml/tree/" + commit);
}

TEST_F(ModelHubDownloadTest, ASubPathRepositoryFindsItsVocabularyAtTheRoot) {
    constexpr const char* remote = "Ravensk/cohere-transcribe-03-2026-coreml";
    // The repository's sub-path is "q8". The files marked as not wanted test two limits: what
    // inside "q8" is not required, and what lies in another sub-path.
    hub_.addFile(remote, "q8/cohere_encoder.mlmodelc/coremldata.bin", "m");
    hub_.addFile(remote, "q8/cohere_decoder_cache_external_v2.mlmodelc/coremldata.bin", "m");
    hub_.addFile(remote, "q8/cohere_decoder_cache_external.mlmodelc/coremldata.bin", "legacy, not wanted");
    hub_.addFile(remote, "q8/tokenizer.model", "t");
    hub_.addFile(remote, "q8/notes.txt", "not wanted");
    hub_.addFile(remote, "vocab.json", "{\"a\":1}");
    hub_.addFile(remote, "f16/other.json", "not wanted");
    downloadRepo(Repo::cohereTranscribeCoreml);

    const fs::path folder = modelsRoot() / "cohere-transcribe" / "q8";
    EXPECT_TRUE(fs::exists(folder / "cohere_encoder.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(folder / "cohere_decoder_cache_external_v2.mlmodelc" / "coremldata.bin"));
    EXPECT_TRUE(fs::exists(folder / "tokenizer.model"));
    // The vocabulary is published at the root of the repository but is stored beside the models,
    // in the "q8" folder.
    EXPECT_EQ(readFile(folder / "vocab.json"), "{\"a\":1}");
    EXPECT_FALSE(fs::exists(folder / "cohere_decoder_cache_external.mlmodelc"));
    EXPECT_FALSE(fs::exists(folder / "notes.txt"));
    // Looked for in "q8" because that is where a file taken from the wrong sub-path would land
    // once its prefix is gone.
    EXPECT_FALSE(fs::exists(folder / "other.json"));
}

TEST_F(ModelHubDownloadTest, ARequiredModelTheHubLacksIsReportedAfterTheRest) {
    // The required bundle is left out, so the listing succeeds but cannot satisfy the request.
    hub_.addFile(vadRepo, "config.json", "{}");
    try {
        downloadRepo(Repo::vad);
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.errorDescription(), fmt::format("Model file not found: {}", vadBundle));
    }
    // The file that was available is on disk, so the missing bundle is reported after the
    // transfers and does not prevent them.
    EXPECT_TRUE(fs::exists(modelsRoot() / "silero-vad" / "config.json"));
}

TEST_F(ModelHubDownloadTest, ListedPathsCannotLeaveTheRepositoryFolder) {
    addVad();
    // Replaces the listing of the root only. The bundle's own folder is still listed from the
    // files added above, so the required model is found and the download succeeds.
    hub_.always(LoopbackHubServer::treePath(vadRepo),
                [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                    r.setBody(fmt::format(R"([{{"type":"file","path":"../../escape.json","size":2}},
                                 {{"type":"directory","path":"{}"}}])",
                                          vadBundle),
                              "application/json");
                });
    downloadRepo(Repo::vad);
    // From "silero-vad" the two steps up lead to the parent of the models folder. The next check
    // covers a path that climbs one level less.
    EXPECT_FALSE(fs::exists(modelsRoot().parent_path() / "escape.json"));
    EXPECT_FALSE(fs::exists(modelsRoot() / "escape.json"));
    // The path is skipped with a warning; it does not fail the download.
    EXPECT_EQ(
        warnings("HFTreeLister"),
        std::vector<std::string>{"Skipping unsafe path in the listing of repo root: ../../escape.json"});
}

TEST_F(ModelHubDownloadTest, AFolderDownloadRunsFilesSideBySideWithProgressThatNeverFallsBack) {
    constexpr const char* repo = "Ravensk/nemotron-3-diarization-coreml";
    // Sizes run from 100 to 500 bytes, so a mix-up between files would show in the size check
    // below.
    for (int index = 0; index < 5; ++index)
        hub_.addFile(repo, fmt::format("models/part{}.bin", index), std::string(100 * (index + 1), 'p'));
    hub_.addFile(repo, "models/skip/ignored.bin", "x");
    hub_.addFile(repo, "elsewhere.bin", "x");
    auto config = unwatchedConfig();
    // Fewer slots than files: two transfers overlap and the other three have to wait for a slot.
    config.maxConcurrentFiles = 2;
    // The predicate returns true for what is to be skipped. It is asked about the folder
    // "models/skip" itself, not just about the files in it.
    ModelHub::download(
        Repo::nemotron3Diarization, "models", modelsRoot(), config, recorder(),
        [](std::string_view path) { return path == "models/skip"; }, std::nullopt, context());

    // A folder download puts the subfolder straight below the models root, with no folder for the
    // repository in between.
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(fs::file_size(modelsRoot() / "models" / fmt::format("part{}.bin", index)),
                  100u * (index + 1));
    EXPECT_FALSE(fs::exists(modelsRoot() / "models" / "skip"));
    // The skipped folder is not even listed, so its name appears in no request.
    for (const auto& request : hub_.requests())
        EXPECT_EQ(request.path.find("skip"), std::string::npos) << request.path;

    const auto progress = reports();
    EXPECT_EQ(progress.front(), DownloadProgress(0.0, DownloadPhase::listing()));
    // Once the listing is known, one report announces the number of files before any bytes arrive.
    EXPECT_EQ(progress[1], DownloadProgress(0.0, DownloadPhase::downloading(0, 5)));
    EXPECT_EQ(progress.back(), DownloadProgress(1.0, DownloadPhase::downloading(5, 5)));
    // Overlapping transfers must still give fractions that do not decrease. Equal neighbours are
    // allowed.
    for (std::size_t index = 2; index < progress.size(); ++index)
        EXPECT_GE(progress[index].fractionCompleted, progress[index - 1].fractionCompleted);
    const auto lines = logLines("DownloadUtils");
    EXPECT_EQ(lines.front(), "Found 5 files in models");
    // Five files do not reach a tenth, so the only count logged is the final one.
    EXPECT_EQ(lines[1], "Downloaded 5/5 models files");
    EXPECT_EQ(lines.back(), "Downloaded models from nemotron-3-diarization");
}

TEST_F(ModelHubDownloadTest, AnEmptySubfolderDownloadsTheWholeRepositoryButWhatIsSkipped) {
    constexpr const char* repo = "Ravensk/nemotron-3-diarization-coreml";
    hub_.addFile(repo, "learnable_sil_emb.bin", "silence");
    hub_.addFile(repo, "pre_encode_proj_t.bin", "projection");
    hub_.addFile(repo, "split/model.bin", "x");
    // The empty name stands for the root of the repository, and the files land directly in the
    // models root. The predicate skips everything but one file, the folder "split" included.
    // Progress has no handler here, which the download must accept.
    ModelHub::download(
        Repo::nemotron3Diarization, "", modelsRoot(), unwatchedConfig(), nullptr,
        [](std::string_view path) { return path != "learnable_sil_emb.bin"; }, std::nullopt, context());

    EXPECT_EQ(tamsel::testing::readFile(modelsRoot() / "learnable_sil_emb.bin"), "silence");
    EXPECT_FALSE(fs::exists(modelsRoot() / "pre_encode_proj_t.bin"));
    EXPECT_FALSE(fs::exists(modelsRoot() / "split"));
    // The line ends in a space because the name of the subfolder is empty.
    EXPECT_EQ(logLines("DownloadUtils").front(), "Found 1 files in ");
}

TEST_F(ModelHubDownloadTest, AnEmptyFolderReportsCompletionAtOnce) {
    const std::string folder =
        LoopbackHubServer::treePath("Ravensk/nemotron-3-diarization-coreml", "main", "empty");
    // Answers the listing with a successful but empty array, so that the folder exists and holds
    // nothing.
    hub_.always(folder, [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
        r.status = 200;
        r.setBody("[]", "application/json");
    });
    ModelHub::download(Repo::nemotron3Diarization, "empty", modelsRoot(), unwatchedConfig(), recorder(),
                       nullptr, std::nullopt, context());
    // There is no total to divide by, so completion is reported as 1.0 with 0 of 0 files, and the
    // usual report at 0.0 before the transfers is left out.
    EXPECT_EQ(reports(),
              (std::vector<DownloadProgress>{DownloadProgress(0.0, DownloadPhase::listing()),
                                             DownloadProgress(1.0, DownloadPhase::downloading(0, 0))}));
    EXPECT_EQ(
        logLines("DownloadUtils"),
        (std::vector<std::string>{"Found 0 files in empty", "Downloaded empty from nemotron-3-diarization"}));
}

TEST_F(ModelHubDownloadTest, TheFirstFailingFileOfAFolderStopsTheRest) {
    constexpr const char* repo = "Ravensk/nemotron-3-diarization-coreml";
    for (int index = 0; index < 4; ++index)
        hub_.addFile(repo, fmt::format("models/part{}.bin", index), "data");
    // The first file fails for good, and the second holds its slot by stalling once its body has
    // begun. The slot that the failure frees is then the only one in which a later file could
    // start.
    hub_.always(LoopbackHubServer::resolvePath(repo, "models/part0.bin"),
                [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                    r.status = 404;
                    r.setBody("Entry not found", "text/plain");
                });
    hub_.always(LoopbackHubServer::resolvePath(repo, "models/part1.bin"),
                [](const LoopbackRequest&, LoopbackHubServer::Response& r) { r.stallAfter = 1; });
    auto config = unwatchedConfig();
    // Exactly enough slots for the failing file and the stalled one.
    config.maxConcurrentFiles = 2;
    try {
        ModelHub::download(Repo::nemotron3Diarization, "models", modelsRoot(), config, nullptr, nullptr,
                           std::nullopt, context());
        FAIL() << "no error";
    } catch (const DownloadError& error) {
        // The error of the failing file must reach the caller, not one caused by stopping the
        // stalled transfer.
        EXPECT_TRUE(error.is<DownloadError::DownloadFailed>()) << error.what();
    }
    // Neither waiting file may be requested after the failure.
    EXPECT_TRUE(hub_.requestsFor(LoopbackHubServer::resolvePath(repo, "models/part2.bin")).empty());
    EXPECT_TRUE(hub_.requestsFor(LoopbackHubServer::resolvePath(repo, "models/part3.bin")).empty());
}

TEST_F(ModelHubDownloadTest, OfflineNothingIsListedFetchedOrReported) {
    addVad();
    sonqua::HFClient::setOfflineMode(true);
    // Runs the work and returns the name of the operation that was refused. If a DownloadError
    // holds another alternative, std::get throws and the test fails.
    const auto operation = [](const std::function<void()>& work) {
        try {
            work();
        } catch (const DownloadError& error) {
            return std::get<DownloadError::NetworkDisabled>(error.value()).operation;
        }
        return std::string("no error");
    };
    EXPECT_EQ(operation([&] { downloadRepo(Repo::vad); }), "download(silero-vad)");
    EXPECT_EQ(operation([&] {
                  ModelHub::download(Repo::nemotron3Diarization, "models", modelsRoot(), unwatchedConfig(),
                                     recorder(), nullptr);
              }),
              "download(nemotron-3-diarization/models)");
    // The address leads to the loopback server, so a request that slipped through would show up in
    // the check at the end.
    const auto url = *platform::URL::fromString(hub_.baseURL() + "/x");
    EXPECT_EQ(operation([&] { ModelHub::fetchFile(url, "vocab", 4, 1.0); }), "fetchFile(vocab)");
    EXPECT_EQ(operation([&] { ModelHub::fetchWithAuth(url); }), "fetchWithAuth(" + url.string() + ")");
    // Not even the listing phase is reported, since the refusal comes before any work.
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(hub_.requests().empty());
}

// A hostile listing: sizes that add up to more than 64 bits hold fail the download before any
// transfer, naming the file that could not be counted.
TEST_F(ModelHubDownloadTest, ListedSizesBeyondSixtyFourBitsFailBeforeAnyTransfer) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    constexpr const char* folderRepo = "Ravensk/nemotron-3-diarization-coreml";
    // The first pair adds up to one more than the largest 64-bit value through 1, the second
    // through 2 on top of largest - 1. Each size fits on its own; only the sum does not.
    hub_.addFile(vadRepo, fmt::format("{}/coremldata.bin", vadBundle), "marker", {.listedSize = largest});
    hub_.addFile(vadRepo, fmt::format("{}/weights/weight.bin", vadBundle), "w", {.listedSize = 1});
    hub_.addFile(folderRepo, "models/part0.bin", "p", {.listedSize = largest - 1});
    hub_.addFile(folderRepo, "models/part1.bin", "p", {.listedSize = 2});
    // A transfer would fail at once, not wait for retries.
    for (const auto& [repo, path] :
         {std::pair<std::string, std::string>{vadRepo, vadBundle + std::string("/coremldata.bin")},
          {folderRepo, "models/part0.bin"}}) {
        hub_.always(LoopbackHubServer::resolvePath(repo, path),
                    [](const LoopbackRequest&, LoopbackHubServer::Response& r) {
                        r.status = 404;
                        r.setBody("Entry not found", "text/plain");
                    });
    }
    // `uncounted` is the file whose size no longer fits into the sum, which in both repositories
    // is the second one listed.
    struct Case {
        const char* name;
        std::function<void()> download;
        std::string uncounted;
    };
    const std::vector<Case> cases{
        {"repository", [&] { downloadRepo(Repo::vad); }, fmt::format("{}/weights/weight.bin", vadBundle)},
        {"folder",
         [&] {
             ModelHub::download(Repo::nemotron3Diarization, "models", modelsRoot(), unwatchedConfig(),
                                recorder(), nullptr, std::nullopt, context());
         },
         "models/part1.bin"},
    };
    for (const Case& c : cases) {
        try {
            c.download();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const DownloadError& error) {
            // Checked with ASSERT because the lines below read through the pointer.
            const auto* invalid = error.get<DownloadError::InvalidArtifact>();
            ASSERT_NE(invalid, nullptr) << c.name << ": " << error.what();
            EXPECT_EQ(invalid->path, c.uncounted) << c.name;
            EXPECT_EQ(invalid->reason, "listed sizes add up to more than 9223372036854775807 bytes")
                << c.name;
        }
    }
    // The listings were requested, but no file was.
    EXPECT_EQ(fileRequests(), 0u);
}

TEST_F(ModelHubDownloadTest, SingleFetchesWithAndWithoutChecks) {
    addVad();
    // Set before the requests, so that the header check below can find the token.
    environment_.set("HF_TOKEN", "secret");
    const auto config =
        *platform::URL::fromString(hub_.baseURL() + LoopbackHubServer::resolvePath(vadRepo, "config.json"));
    EXPECT_EQ(ModelHub::fetchFile(config, "config", 4, 1.0, context()), "{}");
    // This call hands an error status back as a response; it does not throw on 404.
    const auto missing = ModelHub::fetchWithAuth(*platform::URL::fromString(hub_.baseURL() + "/nothing"));
    EXPECT_EQ(missing.response.statusCode, 404);
    // The latest request is the one for "/nothing", and it carries the token from the environment.
    EXPECT_EQ(hub_.requests().back().header("Authorization"), "Bearer secret");
}

TEST(RepoIncludeRuleTest, WithoutASubPath) {
    // Patterns end in a slash for folders and files alike, so "vocab.json/" has to match the plain
    // file "vocab.json" too.
    const auto rule = ModelHub::repoIncludeRule(std::nullopt, {"Encoder.mlmodelc/", "vocab.json/"});
    EXPECT_TRUE(rule("Encoder.mlmodelc", true));
    EXPECT_TRUE(rule("Encoder.mlmodelc/model.mil", false));
    EXPECT_TRUE(rule("vocab.json", false));
    EXPECT_FALSE(rule("README.md", false));
    // Accepted although no pattern names it, while the README above is refused: JSON files at the
    // root come along with the models.
    EXPECT_TRUE(rule("config.json", false));
    // Refusing the folder keeps its contents from being listed.
    EXPECT_FALSE(rule("Other.mlmodelc", true));
}

TEST(RepoIncludeRuleTest, WithASubPath) {
    const auto rule = ModelHub::repoIncludeRule("int8", {"int8/Decoder.mlmodelc/"});
    // The sub-path folder matches no pattern but has to pass, or nothing inside it would be
    // reached.
    EXPECT_TRUE(rule("int8", true));
    EXPECT_TRUE(rule("int8/Decoder.mlmodelc", true));
    EXPECT_FALSE(rule("int8/Joint.mlmodelc", true));
    // Taken for its kind without being required, whereas a text file in the same folder is not.
    EXPECT_TRUE(rule("int8/tokenizer.model", false));
    EXPECT_FALSE(rule("int8/notes.txt", false));
    // A JSON file is refused when it lies outside the sub-path.
    EXPECT_FALSE(rule("other/x.json", false));
    EXPECT_TRUE(rule("int8/Decoder.mlmodelc/weights/weight.bin", false));
    EXPECT_FALSE(rule("int8/Joint.mlmodelc/coremldata.bin", false));
}

TEST(ProgressTest, ARestartLowersSequentialProgressButNotConcurrentProgress) {
    std::vector<double> fractions;
    const sonqua::ProgressReporter reporter{
        [&](const DownloadProgress& p) { fractions.push_back(p.fractionCompleted); }, 0.5};
    // Nothing finished yet out of 100 bytes, and no file out of one.
    const auto bytes = reporter.liveBytesCallback(0, 100, 0, 1);
    // With the scale of 0.5, 80 of 100 bytes give 0.4. The transfer then starts over and 10 bytes
    // give 0.05: a single sequence shows the step back.
    bytes(80, -1);
    bytes(10, -1);
    EXPECT_EQ(fractions, (std::vector<double>{0.4, 0.05}));

    fractions.clear();
    sonqua::ConcurrentProgress concurrent(sonqua::ProgressReporter{reporter.handler, 1.0}, 100, 2);
    const auto first = concurrent.liveBytesCallback(0);
    first(80, -1);
    // 10 of 100 bytes would be 0.1, but the highest fraction so far is kept, so 0.8 is reported
    // again.
    first(10, -1);
    // Returns the number of files finished. The 50 bytes now counted give 0.5, which is still
    // below 0.8.
    EXPECT_EQ(concurrent.fileCompleted(0, 50), 1);
    EXPECT_EQ(fractions, (std::vector<double>{0.8, 0.8, 0.8}));
    // Without a handler there is nothing to report, so no callback is made at all.
    EXPECT_EQ(sonqua::ConcurrentProgress(sonqua::ProgressReporter{}, 100, 2).liveBytesCallback(0), nullptr);
}

// Sizes near the 64-bit limit (a file already present counts its whole listed size) plus the bytes
// of a transfer under way still give fractions within the phase.
TEST(ProgressTest, ByteCountsNearTheSixtyFourBitLimitStayWithinThePhase) {
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::vector<double> fractions;
    const sonqua::ProgressReporter reporter{
        [&](const DownloadProgress& p) { fractions.push_back(p.fractionCompleted); }, 0.5};
    // Adding 100 to largest - 10 would overflow a signed 64-bit sum. The fraction has to stop at
    // the phase's end, 0.5.
    reporter.liveBytesCallback(largest - 10, largest, 1, 2)(100, -1);

    sonqua::ConcurrentProgress concurrent(sonqua::ProgressReporter{reporter.handler, 1.0}, largest, 2);
    // Already 1.0 with one file to go: as doubles, largest - 10 and largest round to the same
    // value.
    EXPECT_EQ(concurrent.fileCompleted(0, largest - 10), 1);
    // The second file's bytes carry the sum past the total, and the report stays at 1.0.
    concurrent.liveBytesCallback(1)(100, -1);
    EXPECT_EQ(fractions, (std::vector<double>{0.5, 1.0, 1.0}));
}

} // namespace
