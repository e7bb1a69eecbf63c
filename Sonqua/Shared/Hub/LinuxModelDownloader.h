#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// Brings a Linux model set entry into the cache folder of its catalogue repository: the files the required
// names need, fetched by name at the entry's revision one after the other (resumed, retried, watched for
// stalls and checked as every model file is), then the files our code converts from downloaded ones, then
// the bundles they make, whose descriptions our code writes last, so that a folder cut short anywhere
// holds no bundle that looks complete.
struct LinuxModelDownloader {
    LinuxModelDownloader() = delete;

    // The revision fetched: the entry's, through ModelRegistry::mapRevision by its repository.
    static std::string revision(const LinuxModelEntry& entry);
    // The cache paths of the files that `required` needs: what a complete cache needs, which reads no pins
    // file.
    static std::vector<std::string> cachedPaths(const LinuxModelEntry& entry,
                                                const std::set<std::string>& required);
    // Those of them not in `repoFolder`, by their names in the entry's repository: what a log says is
    // missing, since the bundles around them are ours to write.
    static std::vector<std::string> absentFiles(const LinuxModelEntry& entry,
                                                const std::filesystem::path& repoFolder,
                                                const std::set<std::string>& required);
    // Those files at their cache paths with their published sizes, and the size or digest nothing pins
    // taken from what the hub announced at the first download into `repoFolder`: what a download checks
    // the files against.
    static std::vector<RemoteFile> checkedFiles(const LinuxModelEntry& entry,
                                                const std::set<std::string>& required,
                                                const std::filesystem::path& repoFolder);

    // Reports the first half of the progress range (0 to 0.5), as the repository download does. A required
    // name the entry does not make (nor, for a name it leaves to the folder, finds there) fails with
    // DownloadError::modelNotFound before anything is fetched; a
    // graph that does not have its published size fails with DownloadError::invalidArtifact naming it; a
    // file that does not convert fails with its converter's error naming it, and is removed, so that it
    // is fetched again. A cached file of another size than published is fetched again and replaced only
    // by a whole, checked copy; where none arrives it stays as it was.
    static void download(const LinuxModelEntry& entry, const std::filesystem::path& to,
                         const std::set<std::string>& required, const DownloadConfig& config,
                         const DownloadProgressHandler& progressHandler,
                         const std::optional<platform::HTTPSessionConfiguration>& configuration,
                         const DownloadContext& context);
};

} // namespace sonqua
