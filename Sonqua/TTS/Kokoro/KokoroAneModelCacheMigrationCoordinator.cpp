/*
 * Uses renames inside the repository folder as its undo log while old stage bundles are swapped
 * for fresh ones. repairIfNeeded drives it all under the folder's lock: it settles leftovers,
 * lists the legacy bundles, moves them aside, downloads, checks the result, and then either
 * deletes the backups or calls rollback. Nothing about progress is held beyond the call, so
 * recoverInterruptedMigration works out from the files alone how far an earlier run got. The lock
 * map is the one piece of state that calls share and change.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneModelCacheMigrationCoordinator.h"

#include <exception>
#include <system_error>

#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneModelCompatibility.h"

namespace sonqua {

namespace {

// Part of the on-disk state: recovery knows a backup by this suffix alone, so changing it would
// orphan the backups of an interrupted run.
constexpr std::string_view backupSuffix = ".pre-flexible-shape-migration";

// The backup sits beside its bundle, so moving it is a plain rename, which would fail across file
// systems.
std::filesystem::path backupOf(const std::filesystem::path& repoDirectory, const std::string& name) {
    return repoDirectory / (name + std::string(backupSuffix));
}

// The error_code overload does not throw; a path that cannot be examined counts as absent.
bool isPresent(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// The separator goes in front of each name once the text is non-empty: "a" and "b" give "a, b",
// and an empty list gives "".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

void hubDownload(Repo repo, const std::filesystem::path& modelsDirectory,
                 const DownloadProgressHandler& progressHandler) {
    ModelHub::download(repo, modelsDirectory, std::nullopt, {}, DownloadConfig(1800, 1048576, 120, 4),
                       progressHandler);
}

} // namespace

KokoroAneModelCacheMigrationCoordinator& KokoroAneModelCacheMigrationCoordinator::shared() {
    // Folder locks belong to the instance, so callers exclude one another only when they go
    // through the same coordinator. The static is built once even when threads race for it.
    static KokoroAneModelCacheMigrationCoordinator coordinator(hubDownload);
    return coordinator;
}

KokoroAneModelCacheMigrationCoordinator::KokoroAneModelCacheMigrationCoordinator(Download download)
    : download_(std::move(download)) {}

// Gives different spellings of one folder the same mutex by keying on the resolved path;
// weakly_canonical also accepts a folder that does not exist yet. Entries are never erased, so the
// returned reference holds for the coordinator's life.
std::mutex& KokoroAneModelCacheMigrationCoordinator::folderLock(const std::filesystem::path& repoDirectory) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(repoDirectory, error);
    if (error) {
        // The fallback only tidies the text, so "a/./b" becomes "a/b", but links are not followed.
        key = repoDirectory.lexically_normal();
    }
    // Guards the map lookup only and is released before the caller waits on the folder's mutex, so
    // a long download in one folder does not hold up repairs in another.
    const std::lock_guard guard(folderLocksMutex_);
    std::unique_ptr<std::mutex>& lock = folderLocks_[key];
    if (!lock) {
        lock = std::make_unique<std::mutex>();
    }
    return *lock;
}

void KokoroAneModelCacheMigrationCoordinator::repairIfNeeded(Repo repo,
                                                             const std::filesystem::path& modelsDirectory,
                                                             const std::filesystem::path& repoDirectory,
                                                             const DownloadProgressHandler& progressHandler) {
    const std::lock_guard folderGuard(folderLock(repoDirectory));
    const std::set<std::string> stages = ModelNames::KokoroAne::requiredCoreMLModels();
    // Must precede the listing below: a bundle that exists only as a backup would not be seen as
    // legacy, and the later rename would run into the old backup. An error here leaves before
    // anything new is moved.
    recoverInterruptedMigration(repoDirectory, stages);

    // Absent bundles are not listed, so a folder without any of the stages returns here with no
    // download.
    const std::vector<std::string> legacy =
        KokoroAneModelCompatibility::existingBundlesRequiringMigration(repoDirectory, stages);
    if (legacy.empty()) {
        return;
    }
    logger_.warning("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: " +
                    joined(legacy));

    std::vector<std::string> setAside;
    try {
        for (const std::string& name : legacy) {
            std::filesystem::rename(repoDirectory / name, backupOf(repoDirectory, name));
            // Recorded only after its rename succeeded, so rollback touches just what was moved.
            // With A, B and C legacy and B's rename failing, the list holds A alone, and B and C
            // are still in place.
            setAside.push_back(name);
        }
        download_(repo, modelsDirectory, progressHandler);
    } catch (...) {
        // Rollback logs its own failures, so the rethrow passes on the original error, whatever
        // its type.
        rollback(setAside, repoDirectory);
        throw;
    }

    std::vector<std::string> stillLegacy;
    // A bundle the download did not bring also fails this check, because a missing program counts
    // as lacking the metadata.
    for (const std::string& name : setAside) {
        if (!KokoroAneModelCompatibility::hasFlexibleShapeMetadata(repoDirectory / name)) {
            stillLegacy.push_back(name);
        }
    }
    if (!stillLegacy.empty()) {
        KokoroAneError error = KokoroAneError::downloadFailed(
            "Replacement bundles still lack FlexibleShapeInformation: " + joined(stillLegacy));
        rollback(setAside, repoDirectory);
        throw error;
    }

    // The new bundles are accepted from here on, so a backup that cannot be deleted is only
    // logged; the next repair finds it beside a bundle with the metadata and tries again.
    for (const std::string& name : setAside) {
        const std::filesystem::path backup = backupOf(repoDirectory, name);
        try {
            std::filesystem::remove_all(backup);
        } catch (const std::exception& error) {
            logger_.warning("Could not remove Kokoro ANE migration backup at " + backup.string() + ": " +
                            error.what());
        }
    }
    logger_.info("Kokoro ANE flexible-shape cache migration completed");
}

// Tells three interrupted states apart by what is on disk. Backup and no bundle: the run stopped
// before the replacement arrived, so the backup is renamed back. Backup and a bundle without the
// metadata: the replacement is incomplete, so it is deleted first. Backup and a bundle with it:
// only the clean-up was left, so the backup goes.
void KokoroAneModelCacheMigrationCoordinator::recoverInterruptedMigration(
    const std::filesystem::path& repoDirectory, const std::set<std::string>& modelNames) const {
    for (const std::string& name : modelNames) {
        const std::filesystem::path backup = backupOf(repoDirectory, name);
        if (!isPresent(backup)) {
            continue;
        }
        const std::filesystem::path bundle = repoDirectory / name;
        if (KokoroAneModelCompatibility::hasFlexibleShapeMetadata(bundle)) {
            try {
                std::filesystem::remove_all(backup);
            } catch (const std::exception& error) {
                logger_.warning("Could not remove stale Kokoro ANE migration backup at " + backup.string() +
                                ": " + error.what());
            }
            continue;
        }
        if (isPresent(bundle)) {
            // A directory cannot be renamed onto a non-empty one. Errors from this removal and the
            // rename reach the caller, unlike a failure to delete a stale backup.
            std::filesystem::remove_all(bundle);
        }
        std::filesystem::rename(backup, bundle);
        logger_.info("Recovered interrupted Kokoro ANE cache migration for " + name);
    }
}

// Undoes the moves in reverse order, each name on its own, so that one failure does not keep the
// others from being restored.
void KokoroAneModelCacheMigrationCoordinator::rollback(const std::vector<std::string>& setAside,
                                                       const std::filesystem::path& repoDirectory) const {
    for (auto name = setAside.rbegin(); name != setAside.rend(); ++name) {
        const std::filesystem::path bundle = repoDirectory / *name;
        try {
            if (isPresent(bundle)) {
                std::filesystem::remove_all(bundle);
            }
        } catch (const std::exception& error) {
            logger_.error("Failed to roll back Kokoro ANE cache migration for " + *name + ": " +
                          error.what());
            // With the replacement still in the way the rename could not succeed, so the backup
            // stays for the next repair's recovery.
            continue;
        }
        try {
            const std::filesystem::path backup = backupOf(repoDirectory, *name);
            if (isPresent(backup)) {
                std::filesystem::rename(backup, bundle);
            }
        } catch (const std::exception& error) {
            logger_.error("Failed to roll back Kokoro ANE cache migration for " + *name + ": " +
                          error.what());
        }
    }
}

} // namespace sonqua
