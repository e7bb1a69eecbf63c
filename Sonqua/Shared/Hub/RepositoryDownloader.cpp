/*
 * Downloads repository files in two ways: a required set fetched one after the other, and a whole
 * sub-folder fetched by several tasks at once. Both list the repository first, prepare the local
 * folder, turn each listed path into a destination inside that folder, and then let
 * FileDownloader::ensure handle every planned file. Paths that would land outside the folder are
 * logged and dropped. Sizes from the listing drive the progress, so the plan has to be complete
 * before the first transfer starts.
 */
#include "Sonqua/Shared/Hub/RepositoryDownloader.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "Platform/Concurrency/TaskGroup.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Catalogue/ModelSet.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/ConcurrentProgress.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ListedPath.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ProgressReporter.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

struct PlannedFile {
    RemoteFile file;
    fs::path destination;
};

std::string_view lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// True for a bundle folder itself and for everything below one: both Encoder.mlmodelc and
// Encoder.mlmodelc/weights/weight.bin match.
bool isBundlePath(std::string_view path) {
    return path.ends_with(".mlmodelc") || path.ends_with(".mlpackage") ||
           path.find(".mlmodelc/") != std::string_view::npos ||
           path.find(".mlpackage/") != std::string_view::npos;
}

bool startsWithAny(std::string_view text, const std::vector<std::string>& prefixes) {
    return std::ranges::any_of(prefixes, [&](const std::string& prefix) { return text.starts_with(prefix); });
}

// An unknown size of -1 counts as 0, so it cannot pull the total or the running count down.
std::int64_t countedSize(const RemoteFile& file) {
    return std::max<std::int64_t>(file.size, 0);
}

// The sum of the listed sizes. A listing whose sizes add up to more than 64 bits hold
// describes no real repository: the first file that cannot be counted fails the download,
// before anything is fetched.
std::int64_t totalListedBytes(const std::vector<PlannedFile>& planned) {
    std::int64_t total = 0;
    for (const auto& item : planned) {
        if (__builtin_add_overflow(total, countedSize(item.file), &total)) {
            throw DownloadError::invalidArtifact(item.file.path,
                                                 fmt::format("listed sizes add up to more than {} bytes",
                                                             std::numeric_limits<std::int64_t>::max()));
        }
    }
    return total;
}

platform::HTTPSession chosenSession(const std::optional<platform::HTTPSessionConfiguration>& configuration) {
    return configuration ? platform::HTTPSession(*configuration) : HFClient::session();
}

void warnSkipped(std::string_view path, const fs::path& folder) {
    ModelHub::logger().warning(
        fmt::format("Skipping listed path {}: it does not lie inside {}", path, folder.string()));
}

} // namespace

// Builds the filter from patterns that end in a slash, as downloadRequired makes them. The slash
// stops Encoder.mlmodelc/ from matching a sibling such as Encoder.mlmodelc2, but a listed folder
// carries no slash of its own, which is why the path is also compared with one appended. The
// closure copies both arguments and so does not depend on the caller's variables.
HFTreeLister::IncludeRule RepositoryDownloader::includeRule(const std::optional<std::string>& subPath,
                                                            const std::vector<std::string>& patterns) {
    return [subPath, patterns](std::string_view path, bool isFolder) {
        const std::string withSlash = std::string(path) + "/";
        // Holds for every folder on the way to a required name: for the pattern
        // v2/parts/Encoder.mlmodelc/, the folders v2, v2/parts and the bundle itself all pass.
        // Without it the listing would stop above the bundle.
        const bool patternBelow = std::ranges::any_of(patterns, [&](const std::string& pattern) {
            return std::string_view(pattern).starts_with(withSlash);
        });
        if (!subPath) {
            if (isFolder) {
                return patterns.empty() || startsWithAny(path, patterns) || patternBelow;
            }
            // A required plain file such as vocab.bin has the pattern vocab.bin/, which its own
            // path does not start with; the exact search with the slash appended finds it.
            return patterns.empty() || startsWithAny(path, patterns) ||
                   std::ranges::find(patterns, withSlash) != patterns.end() || path.ends_with(".json") ||
                   path.ends_with(".txt");
        }
        const std::string& sub = *subPath;
        const bool insideSub = path.starts_with(sub + "/");
        if (isFolder) {
            // Bundles are judged before ordinary folders, because being inside the sub-path is
            // enough for an ordinary folder to be entered. With v2/Encoder.mlmodelc/ as the only
            // pattern, v2/extras is entered while v2/Other.mlmodelc is not.
            if (isBundlePath(path)) {
                if (patterns.empty()) {
                    return path == sub || insideSub;
                }
                return startsWithAny(withSlash, patterns) || patternBelow;
            }
            return path == sub || insideSub || startsWithAny(path, patterns) || patternBelow;
        }
        // Files in a bundle must match a pattern. Otherwise the extension rule below would also
        // accept v2/Other.mlmodelc/metadata.json from a bundle nobody asked for.
        if (isBundlePath(path)) {
            return insideSub && (patterns.empty() || startsWithAny(path, patterns));
        }
        return insideSub && (patterns.empty() || startsWithAny(path, patterns) || path.ends_with(".json") ||
                             path.ends_with(".model") || path.ends_with(".bin"));
    };
}

void RepositoryDownloader::downloadRequired(
    Repo repo, const fs::path& to, std::optional<std::string_view> variant,
    const std::set<std::string>& additionalModelNames, const DownloadConfig& config,
    const DownloadProgressHandler& progressHandler,
    const std::optional<platform::HTTPSessionConfiguration>& configuration, const DownloadContext& context) {
    // A repository with a Linux entry is handed over completely, before the offline check and the
    // listing below. The entry's own required names, if it has any, take the place of the
    // catalogue's; the additional names are added in both cases.
    if (const LinuxModelEntry* entry = ModelSet::exportFor(repo)) {
        std::set<std::string> required = entry->requiredNames.empty()
                                             ? ModelNames::getRequiredModelNames(repo, variant)
                                             : entry->requiredNames;
        required.insert(additionalModelNames.begin(), additionalModelNames.end());
        LinuxModelDownloader::download(*entry, to, required, config, progressHandler, configuration, context);
        return;
    }
    const std::string folderName = repo.folderName();
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("download({})", folderName));
    }
    ModelHub::logger().info(fmt::format("Downloading {} from HuggingFace...", folderName));
    const platform::HTTPSession session = chosenSession(configuration);
    const fs::path repoFolder = to / folderName;
    const std::string revision = ModelRegistry::mapRevision(repo.remotePath(), repo.revision());

    std::set<std::string> required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(additionalModelNames.begin(), additionalModelNames.end());
    const auto subPath = repo.subPath() ? std::optional<std::string>(*repo.subPath()) : std::nullopt;
    std::vector<std::string> patterns;
    for (const auto& name : required) {
        // With sub-path v2 the name Encoder.mlmodelc becomes v2/Encoder.mlmodelc/, because the
        // listing gives paths from the repository root.
        patterns.push_back(subPath ? fmt::format("{}/{}/", *subPath, name) : name + "/");
    }

    // Downloading covers the first half of the range; loadModels reports the second half while it
    // loads.
    const ProgressReporter reporter{progressHandler, 0.5};
    if (progressHandler) {
        reporter.report(0.0, DownloadPhase::listing());
    }
    const auto fetch = HFTreeLister::fetch(session, context.stop);
    std::vector<RemoteFile> files = HFTreeLister::listTree(repo.remotePath(), revision, subPath.value_or(""),
                                                           includeRule(subPath, patterns), fetch);

    if (subPath) {
        // Plain companion files (a vocabulary, say) may sit at the repository root instead.
        std::set<std::string, std::less<>> found;
        // Names are compared by last component, so a companion file counts as found at whatever
        // depth below the sub-path it was listed.
        for (const auto& file : files) {
            found.insert(std::string(lastComponent(file.path)));
        }
        std::set<std::string, std::less<>> unfound;
        for (const auto& name : required) {
            if (!name.ends_with(".mlmodelc") && !name.ends_with(".mlpackage") &&
                !found.contains(lastComponent(name))) {
                unfound.insert(name);
            }
        }
        if (!unfound.empty()) {
            // The filter refuses every folder, which keeps this second listing to files lying
            // directly at the root.
            const auto atRoot = HFTreeLister::listTree(
                repo.remotePath(), revision, "",
                [&unfound](std::string_view path, bool isFolder) {
                    return !isFolder && unfound.contains(lastComponent(path));
                },
                fetch);
            files.insert(files.end(), atRoot.begin(), atRoot.end());
        }
    }

    // Comes after the listings, so a listing that throws ends the call before the local folder is
    // prepared.
    ModelCache::prepareForDownload(repoFolder, revision);
    std::vector<PlannedFile> planned;
    for (auto& file : files) {
        std::string_view local = file.path;
        // The sub-path is dropped locally: v2/Encoder.mlmodelc/model.mil goes to
        // Encoder.mlmodelc/model.mil in the repository folder. Companion files from the root lack
        // the prefix and keep their path, so both kinds end up side by side.
        if (subPath && local.starts_with(*subPath + "/")) {
            local.remove_prefix(subPath->size() + 1);
        }
        // The destination is computed before the file is moved into the plan, since the local view
        // points into the file's own path string.
        if (auto destination = ListedPath::destination(repoFolder, local)) {
            planned.push_back({std::move(file), *std::move(destination)});
        } else {
            warnSkipped(file.path, repoFolder);
        }
    }

    const int count = static_cast<int>(planned.size());
    ModelHub::logger().info(fmt::format("Found {} files to download", count));
    const std::int64_t totalBytes = totalListedBytes(planned);

    std::int64_t countedBytes = 0;
    for (int index = 0; index < count; ++index) {
        const auto& [file, destination] = planned[static_cast<std::size_t>(index)];
        // The callback takes the running count by value, as the base for this one file. With sizes
        // of 100 and 300, the second file starts from 100 of 400 bytes.
        const auto onBytes = progressHandler
                                 ? reporter.liveBytesCallback(countedBytes, totalBytes, index, count)
                                 : FileDownloader::ByteCallback();
        const auto outcome = FileDownloader::ensure(file, repo.remotePath(), destination, revision, to,
                                                    config, configuration, onBytes, context);
        if (outcome == FileDownloader::Outcome::createdEmpty) {
            continue;
        }
        // Files that are already present still add their size, so the base of the next transfer
        // includes them, although they trigger no report themselves.
        countedBytes += countedSize(file);
        if (outcome == FileDownloader::Outcome::alreadyPresent) {
            continue;
        }
        if ((index + 1) % 10 == 0 || index == count - 1) {
            ModelHub::logger().info(fmt::format("Downloaded {}/{} files", index + 1, count));
        }
        if (progressHandler) {
            reporter.reportFilesDone(countedBytes, totalBytes, index + 1, count);
        }
    }

    // The listing may not have contained every required name, so finishing the loop proves nothing
    // by itself. The folder is checked against the required set, and the first missing name
    // becomes the error.
    const auto missing = ModelCache::missingModels(repoFolder, required);
    if (!missing.empty()) {
        throw DownloadError::modelNotFound(missing.front());
    }
    ModelHub::logger().info(fmt::format("Downloaded all required models for {}", folderName));
}

// Plans the files like the required download, then keeps a limited number of tasks running and
// starts another each time one finishes. The calling thread alone starts tasks and collects
// results, so the index of the next file needs no lock; the tasks share the progress object and
// only read the plan.
void RepositoryDownloader::downloadSubdirectory(
    Repo repo, std::string_view subdirectory, const fs::path& to, const DownloadConfig& config,
    const DownloadProgressHandler& progressHandler, const ModelHub::ShouldSkip& shouldSkip,
    const std::optional<platform::HTTPSessionConfiguration>& configuration, const DownloadContext& context) {
    const std::string folderName = repo.folderName();
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("download({}/{})", folderName, subdirectory));
    }
    const platform::HTTPSession session = chosenSession(configuration);
    const ProgressReporter reporter{progressHandler, 1.0};
    if (progressHandler) {
        reporter.report(0.0, DownloadPhase::listing());
    }
    const std::string revision = ModelRegistry::mapRevision(repo.remotePath(), repo.revision());
    // An empty shouldSkip keeps everything. A skipped folder is refused by the same test as a
    // file, since the folder flag is ignored.
    std::vector<RemoteFile> files = HFTreeLister::listTree(
        repo.remotePath(), revision, subdirectory,
        [&shouldSkip](std::string_view path, bool) { return !shouldSkip || !shouldSkip(path); },
        HFTreeLister::fetch(session, context.stop));

    const fs::path target = to / std::string(subdirectory);
    ModelCache::prepareForDownload(target, revision);
    std::vector<PlannedFile> planned;
    // The whole repository (an empty sub-folder) lists paths without a leading folder.
    const std::string prefix = subdirectory.empty() ? std::string() : std::string(subdirectory) + "/";
    for (auto& file : files) {
        std::optional<fs::path> destination;
        // The prefix ends in a slash, so for the sub-folder voices a path such as voices2/a.bin is
        // not mistaken for one of its files.
        if (std::string_view(file.path).starts_with(prefix)) {
            destination = ListedPath::destination(target, std::string_view(file.path).substr(prefix.size()));
        }
        if (destination) {
            planned.push_back({std::move(file), *std::move(destination)});
        } else {
            warnSkipped(file.path, target);
        }
    }

    const int count = static_cast<int>(planned.size());
    ModelHub::logger().info(fmt::format("Found {} files in {}", count, subdirectory));
    if (progressHandler) {
        // With nothing to fetch, no completion will ever report, so the end of the range is
        // reported here.
        reporter.report(count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count));
    }
    ConcurrentProgress progress(reporter, totalListedBytes(planned), count);

    const auto fetchOne = [&](int index, std::stop_token stop) {
        const auto& [file, destination] = planned[static_cast<std::size_t>(index)];
        // A file of size zero or unknown gets no byte callback; it shows up only through
        // fileCompleted.
        const auto onBytes =
            file.size > 0 ? progress.liveBytesCallback(index) : FileDownloader::ByteCallback();
        // The task's own stop token replaces the caller's, so that cancelling the group after a
        // failure also reaches this transfer. The caller's clock is passed on unchanged.
        const auto outcome =
            FileDownloader::ensure(file, repo.remotePath(), destination, revision, std::nullopt, config,
                                   configuration, onBytes, DownloadContext{std::move(stop), context.clock});
        const int completed = progress.fileCompleted(index, file.size);
        if (outcome != FileDownloader::Outcome::alreadyPresent &&
            (completed % 5 == 0 || completed == count)) {
            ModelHub::logger().info(fmt::format("Downloaded {}/{} {} files", completed, count, subdirectory));
        }
    };

    // Declared after the plan, the progress and fetchOne, which the tasks use by reference, so
    // those outlive the group.
    platform::TaskGroup<void> group;
    // Forwards the caller's stop request to the tasks. If the stop was already requested, the
    // callback runs right here, before any task is added. Being declared after the group, it is
    // destroyed first and cannot touch a group that is gone.
    std::stop_callback cancelOnStop(context.stop, [&group] { group.cancelAll(); });
    int next = 0;
    const auto startNext = [&] {
        const int index = next++;
        group.addTask([&fetchOne, index](std::stop_token stop) { fetchOne(index, std::move(stop)); });
    };
    // The limit is at least 1 and at most the number of files: a setting of 0 with 10 files gives
    // 1, and 8 with 3 files gives 3. With no files nothing starts.
    const int window = std::min(std::max(config.maxConcurrentFiles, 1), count);
    while (next < window) {
        startNext();
    }
    std::exception_ptr firstError;
    while (true) {
        try {
            if (!group.next()) {
                break;
            }
        } catch (...) {
            // Only the first error is kept and cancels the rest. The loop goes on collecting, so
            // the remaining tasks end before their shared data goes away, and the errors they
            // throw afterwards are dropped.
            if (!firstError) {
                firstError = std::current_exception();
                group.cancelAll();
            }
            continue;
        }
        // One finished task makes room for one new one, which keeps the window full until the plan
        // is used up or a task has failed.
        if (!firstError && next < count) {
            startNext();
        }
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
    ModelHub::logger().info(fmt::format("Downloaded {} from {}", subdirectory, folderName));
}

} // namespace sonqua
