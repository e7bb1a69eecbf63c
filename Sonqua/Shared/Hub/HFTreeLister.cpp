/*
 * Walks a hub folder listing depth first and gathers the files a caller's rule accepts. listTree
 * owns the result vector, and listFolder appends to it, calling itself for a folder entry before
 * it turns to the next entry of the page. Each call keeps its own page cursor, first origin and
 * visited set. Unusable entries and links are passed over, while a failed fetch or a malformed
 * page throws and ends the whole walk.
 */
#include "Sonqua/Shared/Hub/HFTreeLister.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/JSONFields.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/ListedPath.h"

namespace sonqua {

namespace {

constexpr double listingTimeoutSeconds = 1800;

const AppLogger& treeListerLogger() {
    static const AppLogger shared("HFTreeLister");
    return shared;
}

std::string_view folderLabel(std::string_view folder) {
    return folder.empty() ? std::string_view("repo root") : folder;
}

// For folder "a/b", "a/b/c" passes while "a/b", "a/b/" and "a/bc" do not; an empty folder takes
// every path. The length test comes first so that the index stays in range.
bool isStrictlyBelow(std::string_view path, std::string_view folder) {
    return folder.empty() ||
           (path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/');
}

} // namespace

HFTreeLister::Fetch HFTreeLister::fetch(const platform::HTTPSession& session, std::stop_token stop) {
    // Session and token are captured by value, since the closure outlives this call's parameters.
    // Offline mode is asked at each request, not once here.
    return [session, stop](const platform::URL& url) {
        if (HFClient::offlineMode()) {
            throw DownloadError::networkDisabled(fmt::format("listTree({})", url.path()));
        }
        auto [body, response] = session.data(HFClient::request(url, listingTimeoutSeconds), stop);
        return FetchResult{std::move(body), std::move(response)};
    };
}

std::vector<RemoteFile> HFTreeLister::listTree(std::string_view repoRemotePath, std::string_view revision,
                                               std::string_view startingAt, const IncludeRule& include,
                                               const Fetch& fetch) {
    // An exception from any depth discards this vector, so no partial list comes with an error.
    std::vector<RemoteFile> result;
    listFolder(repoRemotePath, revision, startingAt, include, fetch, 0, result);
    return result;
}

void HFTreeLister::listFolder(std::string_view repoRemotePath, std::string_view revision,
                              std::string_view folder, const IncludeRule& include, const Fetch& fetch,
                              int depth, std::vector<RemoteFile>& result) {
    const std::string treePath =
        folder.empty() ? fmt::format("tree/{}", revision) : fmt::format("tree/{}/{}", revision, folder);
    std::optional<platform::URL> page = ModelRegistry::apiModels(repoRemotePath, treePath);
    const auto origin = page->origin();
    std::set<std::string> visited;

    while (page) {
        // The set doubles as the page count: cursors A, B, A stop here with 2 pages fetched, and
        // the files gathered so far are kept.
        if (!visited.insert(page->string()).second) {
            treeListerLogger().warning(
                fmt::format("Pagination cursor for {} repeats {}; stopping after {} page(s).",
                            folderLabel(folder), page->string(), visited.size()));
            return;
        }
        const FetchResult fetched = fetch(*page);
        const int status = fetched.response.statusCode;
        // Tested before the body, so that a rate limit is reported as one whatever the body holds.
        if (status == 429 || status == 503) {
            const std::string what =
                folder.empty() ? "listing files" : fmt::format("listing files in {}", folder);
            throw DownloadError::rateLimited(status,
                                             fmt::format("Rate limited while {} (HTTP {})", what, status));
        }
        HFClient::validateJSONResponse(fetched.body, folder);
        const auto entries = nlohmann::json::parse(fetched.body);
        // The whole page is checked before an entry is used. An empty array passes and adds
        // nothing.
        if (!entries.is_array() ||
            !std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.is_object(); })) {
            throw DownloadError::invalidResponse();
        }

        for (const auto& entry : entries) {
            const auto path = entry.find("path");
            const auto type = entry.find("type");
            // get_ref throws on a value of another type, hence the string tests before it.
            if (path == entry.end() || type == entry.end() || !path->is_string() || !type->is_string()) {
                continue;
            }
            // Refers into entries, which lives until the page is done, so the path stays valid as
            // the folder view of the recursive call.
            const std::string& entryPath = path->get_ref<const std::string&>();
            const std::string& entryType = type->get_ref<const std::string&>();
            if (entryType != "directory" && entryType != "file") {
                continue;
            }
            // Comes before include, so the caller's rule sees only paths that passed.
            if (!ListedPath::isSafe(entryPath)) {
                treeListerLogger().warning(fmt::format("Skipping unsafe path in the listing of {}: {}",
                                                       folderLabel(folder), entryPath));
                continue;
            }
            if (entryType == "file") {
                if (!include(entryPath, false)) {
                    continue;
                }
                const auto size = entry.find("size");
                // -1 stands for an unknown size and keeps it apart from an empty file's 0.
                const std::int64_t bytes =
                    size != entry.end() ? platform::jsonInteger<std::int64_t>(*size).value_or(-1) : -1;
                result.push_back({entryPath, bytes});
                continue;
            }
            if (!include(entryPath, true)) {
                continue;
            }
            // Below a named folder, an entry repeating that folder or naming its parent would make
            // the recursion circle.
            if (!isStrictlyBelow(entryPath, folder)) {
                treeListerLogger().warning(
                    fmt::format("Not entering {}: it is not inside {}", entryPath, folderLabel(folder)));
                continue;
            }
            // The starting folder has depth 0: from depth 31 a subfolder is still entered (32 > 32
            // is false), from depth 32 it is not.
            if (depth + 1 > maximumDepth) {
                treeListerLogger().warning(fmt::format("Not entering {}: folders nest deeper than {} levels",
                                                       entryPath, maximumDepth));
                continue;
            }
            listFolder(repoRemotePath, revision, entryPath, include, fetch, depth + 1, result);
        }

        page = HFClient::nextPageURL(fetched.response);
        // Compared with the first page's origin before the loop can fetch the link; the files
        // gathered so far still count.
        if (page && page->origin() != origin) {
            treeListerLogger().warning(
                fmt::format("Pagination link for {} leaves the listing's server; stopping after {} page(s).",
                            folderLabel(folder), visited.size()));
            return;
        }
    }
}

} // namespace sonqua
