#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// Replaces cached Kokoro stage bundles that lack the flexible-shape information: each such bundle is
// set aside as "<name>.pre-flexible-shape-migration", the repository is downloaded again, the fresh
// bundles are verified and the backups deleted; on any failure the old bundles are put back. The
// backups are the only record of a migration under way, so a repair first settles what an earlier,
// interrupted one left behind. Calls block; one repair of a repository folder runs at a time, its
// download included, so that a second never takes the first one's backups for an interrupted run.
class KokoroAneModelCacheMigrationCoordinator {
public:
    // Brings the repository's files into the models folder.
    using Download = std::function<void(Repo repo, const std::filesystem::path& modelsDirectory,
                                        const DownloadProgressHandler& progressHandler)>;

    // The process's coordinator, downloading through the model hub.
    static KokoroAneModelCacheMigrationCoordinator& shared();

    explicit KokoroAneModelCacheMigrationCoordinator(Download download);

    // On return every stage bundle in `repoDirectory` has the metadata. Throws the error of a failed
    // recovery, move or download, or KokoroAneError::downloadFailed naming fresh bundles that still
    // lack the metadata; the old bundles are back in place then.
    void repairIfNeeded(Repo repo, const std::filesystem::path& modelsDirectory,
                        const std::filesystem::path& repoDirectory,
                        const DownloadProgressHandler& progressHandler = {});

private:
    void recoverInterruptedMigration(const std::filesystem::path& repoDirectory,
                                     const std::set<std::string>& modelNames) const;
    // Never throws: what it cannot restore stays as a backup for the next repair.
    void rollback(const std::vector<std::string>& setAside, const std::filesystem::path& repoDirectory) const;
    std::mutex& folderLock(const std::filesystem::path& repoDirectory);

    AppLogger logger_{"KokoroAneModelCacheMigration"};
    Download download_;
    std::mutex folderLocksMutex_;
    std::map<std::filesystem::path, std::unique_ptr<std::mutex>> folderLocks_;
};

} // namespace sonqua
