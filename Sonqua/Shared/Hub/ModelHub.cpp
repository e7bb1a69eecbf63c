/*
 * Loads a repository's models from the local cache, fetching what is missing and repairing once
 * when the load fails. loadModels takes the repository lock and runs fetchModels and then
 * loadBundles. On failure prepareRepair either rethrows the error or sets the suspect files aside,
 * and both steps run again; a second failure ends in giveUp, which logs a diagnosis and rethrows.
 * ensureCached is the way to fetch without loading. Both paths measure the folder against
 * effectiveRevision and obey the offline flag kept in HFClient.
 */
#include "Sonqua/Shared/Hub/ModelHub.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/ML/ModelError.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/RepositoryDownloader.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// ["a", "b"]: how name lists appear in messages.
std::string rendered(const std::vector<std::string>& names) {
    std::vector<std::string> quoted;
    quoted.reserve(names.size());
    for (const auto& name : names) {
        quoted.push_back("\"" + name + "\"");
    }
    return fmt::format("[{}]", fmt::join(quoted, ", "));
}

// Set difference: {A, B} minus {B, C} is {A}. Names found only in the second set have no effect.
std::set<std::string> minus(const std::set<std::string>& names, const std::set<std::string>& removed) {
    std::set<std::string> result;
    for (const auto& name : names) {
        if (!removed.contains(name)) {
            result.insert(name);
        }
    }
    return result;
}

// Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be null,
// which holds for the callers here, who pass std::current_exception() from inside a handler.
bool isRuntimeUnavailable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const platform::ModelError& modelError) {
        return modelError.code() == platform::ModelError::Code::runtimeUnavailable;
    } catch (...) {
        return false;
    }
}

bool isRefusedArtifact(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& download) {
        return download.is<DownloadError::InvalidArtifact>();
    } catch (...) {
        return false;
    }
}

// The one required name a load error names as damaged (a model file error whose path lies in it), or all
// of `required` when the error names none: only what failed is fetched again.
std::set<std::string> damagedName(const std::exception_ptr& error, const fs::path& folder,
                                  const std::set<std::string>& required) {
    try {
        std::rethrow_exception(error);
    } catch (const ModelFileError& fileError) {
        // With folder /m/repo, an error at /m/repo/Enc.mlmodelc/coremldata.bin gives
        // Enc.mlmodelc/coremldata.bin, whose first component is the name to fetch again. A path
        // outside the folder starts with ".." and falls through to the whole set.
        const fs::path relative = fileError.path().lexically_normal().lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..") {
            const std::string name = relative.begin()->string();
            if (required.contains(name)) {
                return {name};
            }
        }
    } catch (...) {
    }
    // Reached for errors of other types too, and for a file error about a name that is not
    // required: without a known culprit every required name is suspect.
    return required;
}

// What a log names as missing of `pending`: for a Linux entry the model set's files they are made of that
// the folder lacks (the bundle names are ours, not files anyone publishes), unless all of those are there.
std::vector<std::string> missingForLog(Repo repo, const fs::path& folder,
                                       const std::vector<std::string>& pending) {
    if (const LinuxModelEntry* entry = ModelSet::exportFor(repo)) {
        std::vector<std::string> files = LinuxModelDownloader::absentFiles(
            *entry, folder, std::set<std::string>(pending.begin(), pending.end()));
        if (!files.empty()) {
            return files;
        }
    }
    return pending;
}

// Callers may pass an unset handler, so progress is reported through this function and not by
// calling the handler directly.
void report(const DownloadProgressHandler& handler, double fraction, DownloadPhase phase) {
    if (handler) {
        handler(DownloadProgress(fraction, std::move(phase)));
    }
}

} // namespace

const AppLogger& ModelHub::logger() {
    // Built at first use, so it does not depend on the order in which other static objects are
    // initialised.
    static const AppLogger shared("DownloadUtils");
    return shared;
}

bool ModelHub::offlineMode() {
    return HFClient::offlineMode();
}

void ModelHub::setOfflineMode(bool offline) {
    HFClient::setOfflineMode(offline);
}

const platform::HTTPSession& ModelHub::session() {
    return HFClient::session();
}

void ModelHub::logHostOnce() {
    SystemInfo::logOnce(logger());
}

std::string ModelHub::effectiveRevision(Repo repo) {
    // A repository with a Linux entry takes its revision from that entry, ahead of the registry's
    // mapping. The result is what ModelCache::isCurrent compares with the folder's marker, so
    // every check of one folder has to obtain it here.
    if (const LinuxModelEntry* entry = ModelSet::exportFor(repo)) {
        return LinuxModelDownloader::revision(*entry);
    }
    return ModelRegistry::mapRevision(repo.remotePath(), repo.revision());
}

void ModelHub::ensureCached(Repo repo, const fs::path& directory, const std::set<std::string>& requiredFiles,
                            std::optional<std::string_view> variant, const DownloadConfig& config,
                            const DownloadProgressHandler& progressHandler, const DownloadContext& context) {
    const fs::path folder = directory / repo.folderName();
    // Files of another revision do not count, so a folder that is not current has every required
    // name pending. The test is stricter than the one in fetchModels: no load follows that would
    // expose a broken bundle, so incompleteFiles looks inside the bundles.
    std::vector<std::string> pending =
        ModelCache::isCurrent(folder, effectiveRevision(repo))
            ? ModelCache::incompleteFiles(folder, requiredFiles)
            : std::vector<std::string>(requiredFiles.begin(), requiredFiles.end());
    // A Linux entry's bundles are complete only with the entry's own files in them: a folder holding the
    // int8 graphs lacks the full-precision ones the weights setting asks for.
    if (const LinuxModelEntry* entry = ModelSet::exportFor(repo); entry && pending.empty()) {
        // Runs only while nothing else is pending, since one pending name is enough to start the
        // download. What it adds are paths below the folder, so pending may hold more than bundle
        // names.
        for (const std::string& path : LinuxModelDownloader::cachedPaths(*entry, requiredFiles)) {
            if (!HubFiles::exists(folder / path)) {
                pending.push_back(path);
            }
        }
    }
    if (pending.empty()) {
        logger().info(fmt::format("Found {} locally, no download needed", repo.folderName()));
        return;
    }
    if (offlineMode()) {
        logger().error(fmt::format("Offline mode: required models missing or incomplete at {}: {}",
                                   folder.string(), rendered(missingForLog(repo, folder, pending))));
        // The error carries the pending names themselves, while the log line above may name the
        // Linux files behind them.
        throw DownloadError::modelMissing(repo.folderName(), pending);
    }
    logger().info(fmt::format("Models missing or incomplete in cache at {}: {}", folder.string(),
                              rendered(missingForLog(repo, folder, pending))));
    // The registry's names follow from repo and variant, which download receives as well, so only
    // the rest is passed on: with {A, B} in the registry and {A, C} required, that is {C}.
    const auto additional = minus(requiredFiles, ModelNames::getRequiredModelNames(repo, variant));
    download(repo, directory, variant, additional, config, progressHandler, std::nullopt, context);
}

// Sorts a failed load into those that new files could cure and those they could not. It returns
// only for the first kind; for the others it rethrows the original error, leaving the cache as it
// is.
std::unique_ptr<RepairSetAside> ModelHub::prepareRepair(const std::exception_ptr& error, Repo repo,
                                                        const fs::path& directory,
                                                        const std::set<std::string>& requiredFiles) {
    const std::string description = localizedDescription(error);
    // Comes first because offline nothing could replace the files, so a cache that does not load
    // is still better kept than emptied.
    if (offlineMode()) {
        logger().warning("Offline mode: load failed and re-download blocked. " + description);
        std::rethrow_exception(error);
    }
    // A runtime that cannot be opened fails every load, whatever the files: nothing to repair.
    if (isRuntimeUnavailable(error)) {
        logger().warning("Load failed because the model runtime cannot be loaded; preserving model cache. " +
                         description);
        std::rethrow_exception(error);
    }
    if (RetryPolicy::isCancellation(error)) {
        logger().info("Load cancelled; preserving model cache. " + description);
        std::rethrow_exception(error);
    }
    // A file the download's checks refused (of another size, say) is retried as a network fault is, but is
    // none: it was deleted, and nothing of it is resumed.
    if (isRefusedArtifact(error)) {
        logger().warning("Load failed because a downloaded file failed its checks and was not kept; "
                         "preserving model cache. " +
                         description);
        std::rethrow_exception(error);
    }
    if (RetryPolicy::isRetryable(error)) {
        logger().warning("Load failed with transient network error; preserving model cache for resume. " +
                         description);
        std::rethrow_exception(error);
    }
    logger().warning("First load failed: " + description);
    logger().info("Deleting cache and re-downloading\u2026");
    // Whatever gets this far is taken as a sign of damaged files, including errors of a type that
    // none of the tests above knows.
    const fs::path folder = directory / repo.folderName();
    std::set<std::string> names = damagedName(error, folder, requiredFiles);
    if (const LinuxModelEntry* entry = ModelSet::exportFor(repo)) {
        for (const std::string& path :
             LinuxModelDownloader::cachedPaths(*entry, std::set<std::string>(names))) {
            // Files are set aside by top-level name, so a path is cut at its first slash: "A/b/c"
            // gives "A". A path without a slash is kept whole, because substr accepts npos as a
            // length.
            names.insert(path.substr(0, path.find('/')));
        }
    }
    return std::make_unique<RepairSetAside>(folder, names);
}

void ModelHub::giveUp(const std::exception_ptr& error, Repo repo, const fs::path& directory,
                      const std::set<std::string>& requiredFiles, const DownloadContext& context) {
    // A cancelled load says nothing about the files, and the diagnosis may ask the hub for a
    // listing, which nobody waits for after a cancellation.
    if (!RetryPolicy::isCancellation(error)) {
        logLoadFailureSizeDiagnosis(repo, directory, requiredFiles, context);
    }
    // Does not return, which is why loadModels needs no return statement after calling it.
    std::rethrow_exception(error);
}

ModelHub::ModelTable ModelHub::loadModels(Repo repo, const std::vector<std::string>& modelNames,
                                          const fs::path& directory, platform::ComputeUnits computeUnits,
                                          std::optional<std::string_view> variant,
                                          const DownloadConfig& config,
                                          const DownloadProgressHandler& progressHandler,
                                          const DownloadContext& context, std::optional<int> threadCount) {
    logHostOnce();
    // Held across both attempts, so the files set aside and the new ones change under a single
    // lock. download takes the lock on the same folder again further down, so RepositoryLock has
    // to let its holder do that.
    const RepositoryLock held(directory / repo.folderName(), context.stop);
    // The registry's names plus those asked for. The repair and the diagnosis work on this union,
    // while only modelNames are loaded and returned.
    std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(modelNames.begin(), modelNames.end());
    // Declared outside both try blocks: the first handler fills it, the second attempt marks it as
    // fetched, and the last handler resets it.
    std::unique_ptr<RepairSetAside> setAside;
    try {
        return loadModelsOnce(repo, modelNames, directory, computeUnits, variant, config, progressHandler,
                              context, threadCount);
    } catch (...) {
        // When the error is not one to repair, prepareRepair throws from inside this handler and
        // the caller gets the original error without a second attempt.
        setAside = prepareRepair(std::current_exception(), repo, directory, required);
    }
    try {
        // The same two steps as loadModelsOnce, written out because fetched() has to be called
        // between them: after the download has succeeded and before the load can fail.
        fetchModels(repo, modelNames, directory, variant, config, progressHandler, context);
        setAside->fetched();
        return loadBundles(repo, modelNames, directory, computeUnits, progressHandler, context, threadCount);
    } catch (...) {
        // What the repair could not fetch again is put back first: the diagnosis reads the folder as it is
        // left, not with the files still set aside.
        setAside.reset();
        // Inside this handler the current exception is the second attempt's, so that is the one
        // the caller sees. The first one is left in the log only.
        giveUp(std::current_exception(), repo, directory, required, context);
    }
}

ModelHub::ModelTable
ModelHub::loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                         platform::ComputeUnits computeUnits, std::optional<std::string_view> variant,
                         const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                         const DownloadContext& context, std::optional<int> threadCount) {
    // Fetching and loading sit under the same try block in loadModels, so a failed download passes
    // through prepareRepair just as a failed load does.
    fetchModels(repo, modelNames, directory, variant, config, progressHandler, context);
    return loadBundles(repo, modelNames, directory, computeUnits, progressHandler, context, threadCount);
}

void ModelHub::fetchModels(Repo repo, const std::vector<std::string>& modelNames, const fs::path& directory,
                           std::optional<std::string_view> variant, const DownloadConfig& config,
                           const DownloadProgressHandler& progressHandler, const DownloadContext& context) {
    HubFiles::createDirectories(directory);
    const fs::path folder = directory / repo.folderName();
    const std::set<std::string> registry = ModelNames::getRequiredModelNames(repo, variant);
    // With {A, B} in the registry and {B, C} asked for, additional is {C} and wanted is {A, B, C}.
    // A registry model is therefore fetched even when the caller does not load it.
    const std::set<std::string> additional =
        minus(std::set<std::string>(modelNames.begin(), modelNames.end()), registry);
    std::set<std::string> wanted = registry;
    wanted.insert(additional.begin(), additional.end());

    // Throws every time, so below its two calls the code is reached only when the folder is
    // sufficient or the network may be used.
    const auto refuseOffline = [&](const std::vector<std::string>& missing) {
        logger().error(fmt::format("Offline mode: required models missing at {}: {}", folder.string(),
                                   rendered(missingForLog(repo, folder, missing))));
        throw DownloadError::modelMissing(repo.folderName(), missing);
    };
    bool needsDownload = true;
    // A folder of another revision counts as empty, whatever it holds, so offline the error names
    // all wanted models. In a current folder only names that do not exist count as missing; a
    // bundle that exists but is broken passes and is caught by the layout check in loadBundles,
    // which leads to the repair.
    if (!ModelCache::isCurrent(folder, effectiveRevision(repo))) {
        if (offlineMode()) {
            refuseOffline(std::vector<std::string>(wanted.begin(), wanted.end()));
        }
    } else if (const auto missing = ModelCache::missingModels(folder, wanted); missing.empty()) {
        needsDownload = false;
    } else if (offlineMode()) {
        refuseOffline(missing);
    }
    if (needsDownload) {
        logger().info(fmt::format("Models not found in cache at {}", folder.string()));
        download(repo, directory, variant, additional, config, progressHandler, std::nullopt, context);
    } else {
        logger().info(fmt::format("Found {} locally, no download needed", repo.folderName()));
        // Loading reports the upper half of the progress range, from 0.5 to 1. With nothing to
        // download the lower half is done at once.
        report(progressHandler, 0.5, DownloadPhase::downloading(0, 0));
    }
}

ModelHub::ModelTable ModelHub::loadBundles(Repo repo, const std::vector<std::string>& modelNames,
                                           const fs::path& directory, platform::ComputeUnits computeUnits,
                                           const DownloadProgressHandler& progressHandler,
                                           const DownloadContext& context, std::optional<int> threadCount) {
    const fs::path folder = directory / repo.folderName();
    auto configuration = MLModelConfigurationUtils::defaultConfiguration(computeUnits);
    configuration.threadCount = threadCount;
    platform::Clock& clock = context.clockOrSystem();
    ModelTable models;
    const double count = static_cast<double>(modelNames.size());
    // Models load one after another in the caller's order, and the first failure discards the
    // table built so far. A name given twice is loaded twice and keeps one entry.
    for (std::size_t index = 0; index < modelNames.size(); ++index) {
        const std::string& name = modelNames[index];
        // Checked before the load so that a broken bundle surfaces as a ModelFileError with its
        // path. damagedName can then narrow the repair to that bundle instead of fetching every
        // required one.
        ModelCache::validateCompiledModelLayout(folder / name, name);
        // Reported before the load, so the phase names the model being worked on. Two models give
        // 0.5 and 0.75, then 1.0 after the loop. Without any names the loop does not run, so count
        // is never a zero divisor.
        report(progressHandler, 0.5 + 0.5 * static_cast<double>(index) / count,
               DownloadPhase::compiling(name));
        const auto started = clock.now();
        models[name] = platform::Model::load(folder / name, configuration);
        const double milliseconds = std::chrono::duration<double, std::milli>(clock.now() - started).count();
        logger().info(
            fmt::format("Compiled model {} in {:.2f} ms :: {}", name, milliseconds, SystemInfo::summary()));
    }
    report(progressHandler, 1.0, DownloadPhase::compiling(""));
    return models;
}

// Changes nothing and only logs which of three verdicts fits: files too short, files with the
// right size but other bytes, or neither. The first that applies ends it.
void ModelHub::logLoadFailureSizeDiagnosis(Repo repo, const fs::path& directory,
                                           const std::set<std::string>& requiredFiles,
                                           const DownloadContext& context) {
    if (offlineMode()) {
        return;
    }
    const fs::path folder = directory / repo.folderName();
    const auto subPath = repo.subPath();
    std::vector<std::string> wanted;
    for (const auto& name : requiredFiles) {
        // The hub lists paths from the repository's root: with sub-path "v2", "Enc.mlmodelc"
        // becomes "v2/Enc.mlmodelc".
        wanted.push_back(subPath ? fmt::format("{}/{}", *subPath, name) : name);
    }
    const auto filter = [&wanted](std::string_view path, bool isFolder) {
        // Accepts the target, what lies below it, and the folders leading to it, without which a
        // walk from the root could not reach it. For "v2/Enc.mlmodelc" the folder "v2" and
        // "v2/Enc.mlmodelc/w.bin" pass. The added slash keeps out "v2/Enc.mlmodelc2".
        return std::ranges::any_of(wanted, [&](const std::string& target) {
            return path == target || path.starts_with(target + "/") ||
                   (isFolder && std::string_view(target).starts_with(std::string(path) + "/"));
        });
    };

    std::vector<RemoteFile> listing;
    const LinuxModelEntry* entry = ModelSet::exportFor(repo);
    try {
        // A Linux entry's sizes are its own, or what the hub announced at the first download; its files lie
        // in the folder at other paths than on the hub.
        listing =
            entry ? LinuxModelDownloader::checkedFiles(*entry, requiredFiles, folder)
                  : HFTreeLister::listTree(repo.remotePath(), effectiveRevision(repo), subPath.value_or(""),
                                           filter, HFTreeLister::fetch(HFClient::session(), context.stop));
    } catch (...) {
        // A listing that fails is only logged: giveUp still has to rethrow the load's own error,
        // which an exception from here would replace.
        logger().warning("Load-failure size diagnosis unavailable: " +
                         localizedDescription(std::current_exception()));
        return;
    }
    // Only the hub's own listing carries the sub-path that has to be stripped. checkedFiles was
    // given the local folder, and its paths are used below it unchanged.
    const std::optional<std::string> listedBelow =
        subPath && !entry ? std::optional<std::string>(*subPath) : std::nullopt;
    // Sizes go first because they are cheap to read, while the digest check has to read whole
    // files.
    const auto undersized = ModelCache::undersizedFiles(listing, folder, listedBelow);
    if (!undersized.empty()) {
        logger().error(fmt::format("Load still failing and {} {} file(s) are smaller than their published "
                                   "HuggingFace size \u2014 the cache "
                                   "is truncated; clear it (remove {}) and re-download: {}",
                                   undersized.size(), repo.folderName(), folder.string(),
                                   fmt::join(undersized, ", ")));
        return;
    }
    // Of the right size but not the pinned bytes: damaged where it lies, and fetched again by the next
    // repair that reaches the hub, which this one did not.
    const auto damaged = ModelCache::damagedFiles(listing, folder, listedBelow);
    if (!damaged.empty()) {
        logger().error(fmt::format("Load still failing and {} {} file(s) have their published size but not "
                                   "their published SHA-256 \u2014 the cached copy is damaged and is fetched "
                                   "again at the next load that reaches the hub: {}",
                                   damaged.size(), repo.folderName(), fmt::join(damaged, ", ")));
        return;
    }
    logger().error(fmt::format(
        "Load still failing but all {} required {} files match their published HuggingFace sizes \u2014 the "
        "download is intact and re-downloading cannot fix this. The model likely cannot run on this "
        "hardware/OS; "
        "try a different precision or variant.",
        listing.size(), repo.folderName()));
}

void ModelHub::clearCache(Repo repo, const fs::path& directory) {
    // The error code is there to keep remove_all from throwing. A folder that does not exist is no
    // error for it.
    std::error_code ignored;
    fs::remove_all(directory / repo.folderName(), ignored);
}

void ModelHub::clearAllCaches() {
    std::error_code ignored;
    // These are the default places only. A repository folder kept under another directory is not
    // reached from here and needs clearCache with that directory.
    fs::remove_all(MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    fs::remove_all(platform::StandardDirectories::home() / ".cache" / "sonqua", ignored);
    logger().info("All model caches cleared");
}

HFTreeLister::IncludeRule ModelHub::repoIncludeRule(const std::optional<std::string>& subPath,
                                                    const std::vector<std::string>& patterns) {
    return RepositoryDownloader::includeRule(subPath, patterns);
}

void ModelHub::download(Repo repo, const fs::path& to, std::optional<std::string_view> variant,
                        const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
                        const DownloadProgressHandler& progressHandler,
                        const std::optional<platform::HTTPSessionConfiguration>& configuration,
                        const DownloadContext& context) {
    // Taken here as well as in loadModels, because ensureCached and outside callers come straight
    // to this overload without holding it.
    const RepositoryLock held(to / repo.folderName(), context.stop);
    RepositoryDownloader::downloadRequired(repo, to, variant, additionalModelNames, config, progressHandler,
                                           configuration, context);
}

void ModelHub::download(Repo repo, std::string_view subdirectory, const fs::path& to,
                        const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                        const ShouldSkip& shouldSkip,
                        const std::optional<platform::HTTPSessionConfiguration>& configuration,
                        const DownloadContext& context) {
    // No lock is taken at this level, unlike in the overload above. The caller's shouldSkip is
    // passed on and not consulted here.
    RepositoryDownloader::downloadSubdirectory(repo, subdirectory, to, config, progressHandler, shouldSkip,
                                               configuration, context);
}

std::string ModelHub::fetchFile(const platform::URL& from, std::string_view description, int maxAttempts,
                                double minBackoff, const DownloadContext& context) {
    // Checked before the downloader starts, so offline mode fails at once and uses up no attempts
    // or backoff. The description goes into the error to show which fetch was refused.
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("fetchFile({})", description));
    }
    return FileDownloader::fetchData(from, description, maxAttempts, minBackoff, context);
}

platform::HTTPSession::DataResult ModelHub::fetchWithAuth(const platform::URL& from, std::stop_token stop) {
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("fetchWithAuth({})", from.string()));
    }
    // Makes a single request with HFClient's fetch timeout and hands back the session's result. It
    // takes no attempt count or backoff, so a caller who wants those uses fetchFile.
    return HFClient::session().data(HFClient::request(from, HFClient::fetchTimeoutSeconds), std::move(stop));
}

} // namespace sonqua
