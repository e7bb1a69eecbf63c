#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/HFTreeLister.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// Brings a hub repository's files into the local cache: the files a repository requires, one after
// the other, or every file below one of its folders, several at once. Stateless; logs as the model
// hub does.
struct RepositoryDownloader {
    RepositoryDownloader() = delete;

    // See ModelHub::download with a variant. A repository the Linux model set stands in for comes from its
    // entry instead (LinuxModelDownloader).
    static void downloadRequired(Repo repo, const std::filesystem::path& to,
                                 std::optional<std::string_view> variant,
                                 const std::set<std::string>& additionalModelNames,
                                 const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                                 const std::optional<platform::HTTPSessionConfiguration>& configuration,
                                 const DownloadContext& context);
    // See ModelHub::download of a subdirectory.
    static void downloadSubdirectory(Repo repo, std::string_view subdirectory,
                                     const std::filesystem::path& to, const DownloadConfig& config,
                                     const DownloadProgressHandler& progressHandler,
                                     const ModelHub::ShouldSkip& shouldSkip,
                                     const std::optional<platform::HTTPSessionConfiguration>& configuration,
                                     const DownloadContext& context);
    // The listing filter of the repository download (required bundles entered, required files and
    // small companion files kept).
    static HFTreeLister::IncludeRule includeRule(const std::optional<std::string>& subPath,
                                                 const std::vector<std::string>& patterns);
};

} // namespace sonqua
