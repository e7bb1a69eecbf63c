/*
 * Checks that cached model bundles whose program lacks a marker text are moved aside, downloaded
 * again and then either kept or put back. The fixture builds a repository of tiny bundles, each a
 * folder with a model.mil file, and gives the coordinator a scripted download that fills in
 * missing stages. A test arranges marked, legacy or leftover backup folders, calls repair(), then
 * compares programs, backups and the number of downloads. The download also records the backups it
 * finds, which shows the state half way through.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelCacheMigrationCoordinator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace sonqua {
namespace {

// The FlexibleShapeInformation text is what tells a marked program from a legacy one; neither
// string is a real program.
const std::string marked = "program [FlexibleShapeInformation = \"{}\"]";
const std::string legacy = "program without the information";
// Appended to the bundle's folder name. It has to match the suffix the coordinator uses, or
// backups() would find nothing and its checks for an empty list would prove nothing.
const std::string suffix = ".pre-flexible-shape-migration";

class KokoroAneModelCacheMigrationTest : public ::testing::Test {
protected:
    KokoroAneModelCacheMigrationTest() {
        AppLogger::setMirrorsToConsole(false);
        std::filesystem::create_directories(repo());
    }
    ~KokoroAneModelCacheMigrationTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    std::filesystem::path models() const { return folder_.path() / "models"; }
    std::filesystem::path repo() const { return models() / "kokoro-82m-coreml"; }

    void writeBundle(const std::filesystem::path& folder, const std::string& program) const {
        std::filesystem::create_directories(folder);
        tamsel::testing::writeFile(folder / "model.mil", program);
    }
    void writeAllStages(const std::string& program) const {
        for (const std::string& name : ModelNames::KokoroAne::requiredCoreMLModels()) {
            writeBundle(repo() / name, program);
        }
    }
    std::string program(const std::string& name) const {
        return tamsel::testing::readFile(repo() / name / "model.mil");
    }
    // Sorted because a directory iterator gives no fixed order and the tests compare whole lists.
    std::vector<std::string> backups() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(repo())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(suffix)) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The whole message must match, not a part of it.
    bool logged(const std::string& message) const {
        const std::vector<std::string> messages = capture_.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }

    // A hub download that writes every missing stage with `freshProgram`, "KokoroVocoder.mlmodelc" with
    // `freshVocoder`, recording what the folder looked like when it was called.
    KokoroAneModelCacheMigrationCoordinator coordinator(std::string freshVocoder = marked) {
        // The function points to the fixture but holds its own copy of freshVocoder, so two
        // coordinators in one test can deliver different vocoders.
        return KokoroAneModelCacheMigrationCoordinator(
            [this, freshVocoder](Repo, const std::filesystem::path& to, const DownloadProgressHandler&) {
                // The count rises before the hook runs, so a second download would still be
                // counted but would not start the hook again.
                if (++downloads_ == 1 && duringFirstDownload_) {
                    duringFirstDownload_();
                }
                EXPECT_EQ(to, models());
                // Taken before the possible throw and before anything is written, so it shows the
                // folder as the coordinator left it for the download.
                backupsDuringDownload_ = backups();
                if (failDownload_) {
                    throw std::runtime_error("the hub is down");
                }
                for (const std::string& name : ModelNames::KokoroAne::requiredCoreMLModels()) {
                    // Bundles still in place are not touched, so a legacy bundle gets a fresh
                    // program only if it was moved away first.
                    if (!std::filesystem::exists(repo() / name)) {
                        writeBundle(repo() / name, name == "KokoroVocoder.mlmodelc" ? freshVocoder : marked);
                    }
                }
            });
    }
    void repair(KokoroAneModelCacheMigrationCoordinator& coordinator) {
        coordinator.repairIfNeeded(Repo::kokoroAne, models(), repo());
    }

    tamsel::testing::TemporaryDirectory folder_;
    platform::LogCapture capture_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
    // Atomic because the last test runs repairs on two threads.
    std::atomic<int> downloads_ = 0;
    std::function<void()> duringFirstDownload_;
    bool failDownload_ = false;
    std::vector<std::string> backupsDuringDownload_;
};

TEST_F(KokoroAneModelCacheMigrationTest, AFolderWithoutBundlesOrWithMarkedOnesIsLeftAlone) {
    auto migration = coordinator();
    // Missing stages do not count as legacy: in an empty repository nothing is downloaded or
    // created.
    repair(migration);
    EXPECT_EQ(downloads_, 0);
    EXPECT_TRUE(std::filesystem::is_empty(repo()));
    writeAllStages(marked);
    repair(migration);
    EXPECT_EQ(downloads_, 0);
    EXPECT_TRUE(backups().empty());
}

TEST_F(KokoroAneModelCacheMigrationTest, LegacyBundlesAreSetAsideReplacedAndTheirBackupsDeleted) {
    writeAllStages(marked);
    writeBundle(repo() / "KokoroVocoder.mlmodelc", legacy);
    std::filesystem::remove(repo() / "KokoroAlbert.mlmodelc" / "model.mil"); // unreadable counts as legacy
    auto migration = coordinator();
    repair(migration);
    EXPECT_EQ(downloads_, 1);
    // Both old bundles are already renamed when the download starts, and the marked stages are not
    // among them.
    EXPECT_EQ(backupsDuringDownload_, (std::vector<std::string>{"KokoroAlbert.mlmodelc" + suffix,
                                                                "KokoroVocoder.mlmodelc" + suffix}));
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(program("KokoroVocoder.mlmodelc"), marked);
    EXPECT_EQ(program("KokoroAlbert.mlmodelc"), marked);
    EXPECT_TRUE(logged("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: "
                       "KokoroAlbert.mlmodelc, KokoroVocoder.mlmodelc"));
    EXPECT_TRUE(logged("Kokoro ANE flexible-shape cache migration completed"));
}

TEST_F(KokoroAneModelCacheMigrationTest, AFailedOrStillLegacyDownloadPutsTheOldBundlesBack) {
    writeAllStages(marked);
    writeBundle(repo() / "KokoroProsody.mlmodelc", legacy);
    writeBundle(repo() / "KokoroVocoder.mlmodelc", legacy);

    failDownload_ = true;
    auto migration = coordinator();
    // The download's own error comes out unchanged, and both old programs are back under their
    // plain names.
    EXPECT_THROW(repair(migration), std::runtime_error);
    EXPECT_EQ(program("KokoroProsody.mlmodelc"), legacy);
    EXPECT_EQ(program("KokoroVocoder.mlmodelc"), legacy);
    EXPECT_TRUE(backups().empty());

    failDownload_ = false;
    // KokoroProsody comes back marked and only the vocoder is still legacy. Even so the good
    // replacement is given up too: one bad bundle rolls back the whole set.
    auto unmarkedVocoder = coordinator("fresh but still without the information");
    try {
        repair(unmarkedVocoder);
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::downloadFailed);
        EXPECT_EQ(error.errorDescription(), "KokoroAne download failed: Replacement bundles still lack "
                                            "FlexibleShapeInformation: KokoroVocoder.mlmodelc");
    }
    EXPECT_EQ(program("KokoroProsody.mlmodelc"), legacy);
    EXPECT_EQ(program("KokoroVocoder.mlmodelc"), legacy);
    EXPECT_TRUE(backups().empty());
}

TEST_F(KokoroAneModelCacheMigrationTest, AnInterruptedMigrationIsSettledFirst) {
    writeAllStages(marked);
    // Stopped after verification: the fresh bundle wins.
    writeBundle(repo() / ("KokoroTail_v2.mlmodelc" + suffix), legacy);
    auto migration = coordinator();
    repair(migration);
    // A marked bundle beside its backup needs only the backup deleted, hence no download.
    EXPECT_EQ(downloads_, 0);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(program("KokoroTail_v2.mlmodelc"), marked);

    // Stopped before the fresh bundle came: the backup returns and is migrated again.
    std::filesystem::rename(repo() / "KokoroNoise_v2.mlmodelc",
                            repo() / ("KokoroNoise_v2.mlmodelc" + suffix));
    // The rename carried a marked program along; overwriting it makes the backup legacy, with no
    // bundle left under the plain name.
    writeBundle(repo() / ("KokoroNoise_v2.mlmodelc" + suffix), legacy);
    repair(migration);
    EXPECT_TRUE(logged("Recovered interrupted Kokoro ANE cache migration for KokoroNoise_v2.mlmodelc"));
    // Restoring does not finish the job: the returned bundle is legacy, so it is set aside again
    // and downloaded once. This coordinator has repaired the folder before, and that does not
    // exempt it from a new check.
    EXPECT_EQ(downloads_, 1);
    EXPECT_EQ(backupsDuringDownload_, std::vector<std::string>{"KokoroNoise_v2.mlmodelc" + suffix});
    EXPECT_EQ(program("KokoroNoise_v2.mlmodelc"), marked);
    EXPECT_TRUE(backups().empty());
}

TEST_F(KokoroAneModelCacheMigrationTest, ASecondRepairOfTheFolderWaitsForTheFirstsDownload) {
    writeAllStages(marked);
    writeBundle(repo() / "KokoroAlignment.mlmodelc", legacy);
    auto migration = coordinator();
    std::atomic<bool> secondReturned = false;
    std::thread second;
    // Were the second repair to run now, it would take the first one's backup for an interrupted
    // migration, restore it and download again.
    duringFirstDownload_ = [&] {
        // Started from inside the first repair, while its backup exists and the new bundle does
        // not.
        second = std::thread([&] {
            repair(migration);
            secondReturned = true;
        });
        // No return within 300 ms shows that the second call is held back. The wait has to end by
        // itself, since the second repair cannot return until this download is over.
        EXPECT_FALSE(tamsel::testing::waitUntil([&] { return secondReturned.load(); },
                                                std::chrono::milliseconds(300),
                                                std::chrono::milliseconds(5)));
    };
    repair(migration);
    // Joined only now, because the second repair needs the first to finish. It then finds marked
    // bundles and no backup, so the count stays at 1.
    second.join();
    EXPECT_EQ(downloads_, 1);
    EXPECT_EQ(program("KokoroAlignment.mlmodelc"), marked);
    EXPECT_TRUE(backups().empty());
}

} // namespace
} // namespace sonqua
