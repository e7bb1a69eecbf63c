#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/Model.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/HFTreeLister.h"
#include "Sonqua/Shared/Hub/RepairSetAside.h"
#include "Sonqua/Shared/Hub/RepositoryLock.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The package's model loader: makes sure a repository's files are in the local cache, downloading them
// when they are missing, incomplete or of another revision, then loads them, and repairs a load that
// fails on a damaged cache once: purge, download again, load again. Also the downloads themselves.
class ModelHub {
public:
    ModelHub() = delete;

    using ShouldSkip = std::function<bool(std::string_view repositoryPath)>;
    using ModelTable = std::map<std::string, std::shared_ptr<platform::Model>>;

    static const AppLogger& logger();
    // The hub client's offline switch.
    static bool offlineMode();
    static void setOfflineMode(bool offline);
    static const platform::HTTPSession& session();

    // Brings the repository's required files (for the variant) and `additionalModelNames` into
    // `to`/<folder name>, one after the other, reporting the first half of the progress range (0 to
    // 0.5). Afterwards every required name is present and the folder is marked for the revision used. The
    // folder is held meanwhile (RepositoryLock).
    static void
    download(Repo repo, const std::filesystem::path& to, std::optional<std::string_view> variant,
             const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
             const DownloadProgressHandler& progressHandler,
             const std::optional<platform::HTTPSessionConfiguration>& configuration = std::nullopt,
             const DownloadContext& context = {});
    // Brings every file below `subdirectory` of the repository (but what `shouldSkip` excludes) to `to`
    // at its repository path, up to `maxConcurrentFiles` at once, reporting 0 to 1 without going back.
    static void
    download(Repo repo, std::string_view subdirectory, const std::filesystem::path& to,
             const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
             const ShouldSkip& shouldSkip,
             const std::optional<platform::HTTPSessionConfiguration>& configuration = std::nullopt,
             const DownloadContext& context = {});
    // One small file into memory, with retries and the artifact checks.
    static std::string fetchFile(const platform::URL& from, std::string_view description, int maxAttempts,
                                 double minBackoff, const DownloadContext& context = {});
    // One authorized GET, no retries, no status check.
    static platform::HTTPSession::DataResult fetchWithAuth(const platform::URL& from,
                                                           std::stop_token stop = {});
    // The listing filter of the repository download (required bundles entered, required files and
    // small companion files kept).
    static HFTreeLister::IncludeRule repoIncludeRule(const std::optional<std::string>& subPath,
                                                     const std::vector<std::string>& patterns);

    // Checks the cache, downloads what is missing, runs `load` and returns its value. A load failure
    // that is neither a cancellation nor transient nor a runtime that cannot load (and happens online)
    // sets the required files aside, downloads them and loads once more (what the repair could not fetch
    // again is put back); the second failure is logged with a size diagnosis and thrown. Reports no
    // progress of its own. The repository folder is held throughout (RepositoryLock).
    template <class Load>
    static auto loadWithRecovery(Repo repo, const std::filesystem::path& directory,
                                 const std::set<std::string>& requiredFiles,
                                 std::optional<std::string_view> variant, const DownloadConfig& config,
                                 const DownloadProgressHandler& progressHandler, Load&& load,
                                 const DownloadContext& context = {}) -> std::invoke_result_t<Load&> {
        logHostOnce();
        const RepositoryLock held(directory / repo.folderName(), context.stop);
        ensureCached(repo, directory, requiredFiles, variant, config, progressHandler, context);
        std::unique_ptr<RepairSetAside> setAside;
        try {
            return load();
        } catch (...) {
            setAside = prepareRepair(std::current_exception(), repo, directory, requiredFiles);
        }
        ensureCached(repo, directory, requiredFiles, variant, config, progressHandler, context);
        setAside->fetched();
        try {
            return load();
        } catch (...) {
            // The diagnosis reads the folder as the repair leaves it.
            setAside.reset();
            giveUp(std::current_exception(), repo, directory, requiredFiles, context);
        }
    }

    // Downloads as needed and loads each compiled bundle of `modelNames`, in order, reporting 0.5 to 1
    // while loading; the same single repair as loadWithRecovery, around download and load together, with the
    // repository folder held throughout. `threadCount` is each model's ModelConfiguration::threadCount.
    static ModelTable loadModels(Repo repo, const std::vector<std::string>& modelNames,
                                 const std::filesystem::path& directory, platform::ComputeUnits computeUnits,
                                 std::optional<std::string_view> variant, const DownloadConfig& config,
                                 const DownloadProgressHandler& progressHandler,
                                 const DownloadContext& context = {},
                                 std::optional<int> threadCount = std::nullopt);

    // Compares the cached sizes with the hub's listing and logs which cause a repeated load failure
    // likely has. Only logs; does nothing offline.
    static void logLoadFailureSizeDiagnosis(Repo repo, const std::filesystem::path& directory,
                                            const std::set<std::string>& requiredFiles,
                                            const DownloadContext& context = {});
    static void clearCache(Repo repo, const std::filesystem::path& directory);
    // The models root and the speech-synthesis asset cache; errors are ignored.
    static void clearAllCaches();

private:
    static void logHostOnce();
    static std::string effectiveRevision(Repo repo);
    // The cache check run before each load: downloads what is pending, or throws ModelMissing offline.
    static void ensureCached(Repo repo, const std::filesystem::path& directory,
                             const std::set<std::string>& requiredFiles,
                             std::optional<std::string_view> variant, const DownloadConfig& config,
                             const DownloadProgressHandler& progressHandler, const DownloadContext& context);
    // Rethrows a first failure that must not be repaired; otherwise sets aside what the repair fetches
    // again: `requiredFiles` and the files of the repository's Linux entry they are made of.
    static std::unique_ptr<RepairSetAside> prepareRepair(const std::exception_ptr& error, Repo repo,
                                                         const std::filesystem::path& directory,
                                                         const std::set<std::string>& requiredFiles);
    [[noreturn]] static void giveUp(const std::exception_ptr& error, Repo repo,
                                    const std::filesystem::path& directory,
                                    const std::set<std::string>& requiredFiles,
                                    const DownloadContext& context);
    // One attempt of loadModels: fetchModels, then loadBundles.
    static ModelTable loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames,
                                     const std::filesystem::path& directory,
                                     platform::ComputeUnits computeUnits,
                                     std::optional<std::string_view> variant, const DownloadConfig& config,
                                     const DownloadProgressHandler& progressHandler,
                                     const DownloadContext& context, std::optional<int> threadCount);
    static void fetchModels(Repo repo, const std::vector<std::string>& modelNames,
                            const std::filesystem::path& directory, std::optional<std::string_view> variant,
                            const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                            const DownloadContext& context);
    static ModelTable loadBundles(Repo repo, const std::vector<std::string>& modelNames,
                                  const std::filesystem::path& directory, platform::ComputeUnits computeUnits,
                                  const DownloadProgressHandler& progressHandler,
                                  const DownloadContext& context, std::optional<int> threadCount);
};

} // namespace sonqua
