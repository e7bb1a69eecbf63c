#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// Lists what a repository revision holds, or one folder of it, page by page through the hub's tree
// listing, descending into the folders the caller's rule asks for.
class HFTreeLister {
public:
    HFTreeLister() = delete;

    struct FetchResult {
        std::string body;
        platform::HTTPResponse response;
    };
    // One GET of a listing page; the answer whatever its status.
    using Fetch = std::function<FetchResult(const platform::URL&)>;
    // (entry path, is folder): for a folder whether to descend into it, for a file whether to keep it.
    using IncludeRule = std::function<bool(std::string_view path, bool isFolder)>;

    // Folders nested deeper than this below the listed one are not entered.
    static constexpr int maximumDepth = 32;

    // Fetches on `session` (which it keeps a copy of); `stop` cancels a running request.
    static Fetch fetch(const platform::HTTPSession& session, std::stop_token stop = {});

    // The files in the hub's order, a descended folder's files where the folder's entry stood. Entries
    // with unsafe paths are skipped with a warning; only folders strictly below the one being listed
    // are entered, and next-page links only within the first page's origin are followed. One request
    // per page, never retried. Throws the fetch's errors, DownloadError (rate limit, HTML page, a body
    // that is not an array of objects), ModelRegistry::Error and the JSON parser's error.
    static std::vector<RemoteFile> listTree(std::string_view repoRemotePath, std::string_view revision,
                                            std::string_view startingAt, const IncludeRule& include,
                                            const Fetch& fetch);

private:
    static void listFolder(std::string_view repoRemotePath, std::string_view revision,
                           std::string_view folder, const IncludeRule& include, const Fetch& fetch, int depth,
                           std::vector<RemoteFile>& result);
};

} // namespace sonqua
