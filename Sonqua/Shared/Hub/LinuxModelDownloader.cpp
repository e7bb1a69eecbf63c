#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/AnnouncedPins.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Hub/ModelPins.h"
#include "Sonqua/Shared/Hub/ProgressReporter.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// Whether the file at `localPath` is a required name or lies inside one.
bool isNeeded(std::string_view localPath, const std::set<std::string>& required) {
    return std::ranges::any_of(required, [localPath](const std::string& name) {
        return localPath == name || (localPath.size() > name.size() && localPath.starts_with(name) &&
                                     localPath[name.size()] == '/');
    });
}

// Whether the entry needs the file at `localPath` for `required`: it is a required name, lies inside one,
// or is the source of a required conversion.
bool isNeededBy(const LinuxModelEntry& entry, std::string_view localPath,
                const std::set<std::string>& required) {
    return isNeeded(localPath, required) ||
           std::ranges::any_of(entry.conversions, [&](const LinuxModelConversion& conversion) {
               return conversion.source == localPath && required.contains(std::string(conversion.product));
           });
}

// Whether `name` is one the entry leaves to the cache folder and the folder, at the revision fetched, has it.
bool isLeftInPlace(const LinuxModelEntry& entry, const std::string& name, const fs::path& repoFolder,
                   const std::string& revision) {
    return std::ranges::find(entry.withoutExport, name) != entry.withoutExport.end() &&
           ModelCache::isCurrent(repoFolder, revision) && HubFiles::exists(repoFolder / name);
}

std::vector<const LinuxModelFile*> plannedFiles(const LinuxModelEntry& entry,
                                                const std::set<std::string>& required,
                                                const fs::path& repoFolder, const std::string& revision) {
    std::vector<const LinuxModelFile*> planned;
    for (const LinuxModelFile& file : entry.files) {
        if (isNeededBy(entry, file.localPath, required)) {
            planned.push_back(&file);
        }
    }
    // Every required name must come out of the entry: a name no file fills would only be found missing
    // after everything else had been fetched.
    for (const std::string& name : required) {
        const bool filled =
            std::ranges::any_of(
                planned, [&name](const LinuxModelFile* file) { return isNeeded(file->localPath, {name}); }) ||
            std::ranges::any_of(
                entry.conversions,
                [&name](const LinuxModelConversion& conversion) { return conversion.product == name; }) ||
            std::ranges::any_of(entry.bundles,
                                [&name](const LinuxModelBundle& bundle) {
                                    return bundle.name == name && bundle.graphFile.empty();
                                }) ||
            isLeftInPlace(entry, name, repoFolder, revision);
        if (!filled) {
            throw DownloadError::modelNotFound(name);
        }
    }
    return planned;
}

// The file as it is checked: its pins, or those of the pins file that replaces them.
RemoteFile pinnedFile(const LinuxModelEntry& entry, const LinuxModelFile& file) {
    const std::string_view repository = file.repository.empty() ? entry.repository : file.repository;
    return ModelPins::pinned(repository, file.remotePath, file.bytes, file.sha256);
}

// The repository and revision `file` is fetched from: the entry's, or its own.
std::pair<std::string, std::string> origin(const LinuxModelEntry& entry, const LinuxModelFile& file) {
    return file.repository.empty()
               ? std::pair<std::string, std::string>(entry.repository, LinuxModelDownloader::revision(entry))
               : std::pair<std::string, std::string>(
                     file.repository, ModelRegistry::mapRevision(file.repository, file.revision));
}

// A file already in the cache whose size is not the pinned one looks damaged: it is fetched again, and
// replaced only once the new copy is whole and checked.
bool looksDamaged(const LinuxModelFile& file, std::int64_t pinnedBytes, const fs::path& at) {
    if (pinnedBytes <= 0 || !HubFiles::exists(at)) {
        return false;
    }
    const std::int64_t size = HubFiles::fileSize(at);
    if (size == pinnedBytes) {
        return false;
    }
    ModelHub::logger().warning(fmt::format("Fetching {} again: it has {} bytes where {} are published",
                                           file.localPath, size, pinnedBytes));
    return true;
}

void assembleBundle(const LinuxModelBundle& bundle, const fs::path& repoFolder) {
    const fs::path folder = repoFolder / std::string(bundle.name);
    if (bundle.graphFile.empty()) {
        bundle.describe(0).writeBundle(folder);
        return;
    }
    const fs::path graph = folder / std::string(bundle.graphFile);
    const std::int64_t bytes = HubFiles::fileSize(graph);
    if (bytes <= 0) {
        throw DownloadError::invalidArtifact(fmt::format("{}/{}", bundle.name, bundle.graphFile),
                                             "the graph is missing or empty");
    }
    bundle.describe(static_cast<std::uint64_t>(bytes)).writeBundle(folder);
}

// A source that does not convert is damaged: it goes, so that the next download fetches it again, and the
// failure that names it is the download's.
void convert(const LinuxModelConversion& conversion, const fs::path& repoFolder) {
    const fs::path source = repoFolder / std::string(conversion.source);
    try {
        conversion.convert(source, repoFolder / std::string(conversion.product));
    } catch (...) {
        HubFiles::removeAll(source);
        throw;
    }
}

} // namespace

std::string LinuxModelDownloader::revision(const LinuxModelEntry& entry) {
    return ModelRegistry::mapRevision(entry.repository, entry.revision);
}

std::vector<std::string> LinuxModelDownloader::cachedPaths(const LinuxModelEntry& entry,
                                                           const std::set<std::string>& required) {
    std::vector<std::string> paths;
    for (const LinuxModelFile& file : entry.files) {
        if (isNeededBy(entry, file.localPath, required)) {
            paths.emplace_back(file.localPath);
        }
    }
    return paths;
}

std::vector<std::string> LinuxModelDownloader::absentFiles(const LinuxModelEntry& entry,
                                                           const fs::path& repoFolder,
                                                           const std::set<std::string>& required) {
    std::vector<std::string> names;
    for (const LinuxModelFile& file : entry.files) {
        if (isNeededBy(entry, file.localPath, required) &&
            !HubFiles::exists(repoFolder / std::string(file.localPath))) {
            names.emplace_back(file.remotePath);
        }
    }
    return names;
}

std::vector<RemoteFile> LinuxModelDownloader::checkedFiles(const LinuxModelEntry& entry,
                                                           const std::set<std::string>& required,
                                                           const fs::path& repoFolder) {
    const AnnouncedPins announced(repoFolder);
    std::vector<RemoteFile> files;
    for (const LinuxModelFile& file : entry.files) {
        if (isNeededBy(entry, file.localPath, required)) {
            const auto [repository, fileRevision] = origin(entry, file);
            RemoteFile checked = announced.completed(pinnedFile(entry, file), repository, fileRevision);
            checked.path = std::string(file.localPath);
            files.push_back(std::move(checked));
        }
    }
    return files;
}

void LinuxModelDownloader::download(const LinuxModelEntry& entry, const fs::path& to,
                                    const std::set<std::string>& required, const DownloadConfig& config,
                                    const DownloadProgressHandler& progressHandler,
                                    const std::optional<platform::HTTPSessionConfiguration>& configuration,
                                    const DownloadContext& context) {
    const std::string folderName = entry.repo.folderName();
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("download({})", folderName));
    }
    ModelHub::logger().info(fmt::format("Downloading {} from HuggingFace...", folderName));
    const fs::path repoFolder = to / folderName;
    const std::string fetched = revision(entry);
    const std::vector<const LinuxModelFile*> planned = plannedFiles(entry, required, repoFolder, fetched);
    ModelCache::prepareForDownload(repoFolder, fetched);

    const int count = static_cast<int>(planned.size());
    ModelHub::logger().info(fmt::format("Found {} files to download", count));
    // What nothing pins is checked against what the hub announced at the file's first download.
    AnnouncedPins announced(repoFolder);
    std::vector<RemoteFile> pinned;
    std::vector<RemoteFile> checkedAgainst;
    std::int64_t totalBytes = 0;
    bool allSized = true;
    for (const LinuxModelFile* file : planned) {
        const auto [repository, revision] = origin(entry, *file);
        pinned.push_back(pinnedFile(entry, *file));
        checkedAgainst.push_back(announced.completed(pinned.back(), repository, revision));
        totalBytes += std::max<std::int64_t>(checkedAgainst.back().size, 0);
        allSized = allSized && checkedAgainst.back().size > 0;
    }
    // Weighing by bytes needs every size: a file of unknown size would count for nothing.
    if (!allSized) {
        totalBytes = 0;
    }
    const ProgressReporter reporter{progressHandler, 0.5};
    std::int64_t countedBytes = 0;
    for (int index = 0; index < count; ++index) {
        const LinuxModelFile& file = *planned[static_cast<std::size_t>(index)];
        const RemoteFile& checked = checkedAgainst[static_cast<std::size_t>(index)];
        const fs::path destination = repoFolder / std::string(file.localPath);
        const bool replacing = looksDamaged(file, checked.size, destination);
        // An export whose sizes are not pinned yet still shows each transfer as it arrives.
        FileDownloader::ByteCallback onBytes;
        if (progressHandler) {
            onBytes = totalBytes >= 1 ? reporter.liveBytesCallback(countedBytes, totalBytes, index, count)
                                      : reporter.fileShareCallback(index, count);
        }
        const auto [repository, revision] = origin(entry, file);
        RemoteFile verified;
        try {
            if (FileDownloader::ensure(checked, repository, destination, revision, to, config, configuration,
                                       onBytes, context, &verified,
                                       replacing ? FileDownloader::WhenPresent::replace
                                                 : FileDownloader::WhenPresent::keep) ==
                FileDownloader::Outcome::downloaded) {
                announced.remember(pinned[static_cast<std::size_t>(index)], verified, repository, revision);
            }
        } catch (...) {
            // A copy that may only look damaged (a pin that changed since it was fetched) is still the one
            // that worked: without its replacement it stays, and the load is the judge of it.
            if (!replacing || RetryPolicy::isCancellation(std::current_exception())) {
                throw;
            }
            ModelHub::logger().warning(
                fmt::format("Keeping the cached {}: its replacement could not be fetched: {}", file.localPath,
                            localizedDescription(std::current_exception())));
        }
        countedBytes += std::max<std::int64_t>(checked.size, 0);
        ModelHub::logger().info(fmt::format("Downloaded {}/{} files", index + 1, count));
        if (progressHandler) {
            reporter.reportFilesDone(countedBytes, totalBytes, index + 1, count);
        }
    }

    for (const LinuxModelConversion& conversion : entry.conversions) {
        if (required.contains(std::string(conversion.product))) {
            convert(conversion, repoFolder);
        }
    }
    for (const LinuxModelBundle& bundle : entry.bundles) {
        if (required.contains(std::string(bundle.name))) {
            assembleBundle(bundle, repoFolder);
        }
    }
    const auto missing = ModelCache::missingModels(repoFolder, required);
    if (!missing.empty()) {
        throw DownloadError::modelNotFound(missing.front());
    }
    ModelHub::logger().info(fmt::format("Downloaded all required models for {}", folderName));
}

} // namespace sonqua
