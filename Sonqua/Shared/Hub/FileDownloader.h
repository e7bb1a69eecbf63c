#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPResponse.h"
#include "Platform/Net/HTTPSessionConfiguration.h"
#include "Platform/Net/URL.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Shared/Hub/RemoteFile.h"

namespace sonqua {

// Moves single files of a model repository from the hub into the cache: streamed to a ".partial" side
// file (never held in memory), resumed with a range request guarded by the server's validator (kept in
// a ".etag" sidecar), watched for stalls, checked so that an HTML page or a body of the wrong size is
// never cached, and retried under the retry policy.
class FileDownloader {
public:
    FileDownloader() = delete;

    enum class Outcome {
        // Something already exists at the destination; nothing was done.
        alreadyPresent,
        // The listing gives the file 0 bytes: an empty file was made without a request.
        createdEmpty,
        // Transferred (or completed from a finished partial file), checked and moved into place.
        downloaded,
    };
    // What ensure() does with a file already at the destination.
    enum class WhenPresent {
        // Leaves it: nothing is fetched.
        keep,
        // Fetches the file anew beside it and moves the new copy over it only once that copy is whole and
        // checked: a failed fetch leaves the file as it was.
        replace,
    };
    // (bytes written, expected total or -1), called as data arrives, on the transfer's thread.
    using ByteCallback = std::function<void(std::int64_t bytesWritten, std::int64_t expectedTotal)>;

    static const AppLogger& logger();

    // Fetches `file` of the repository `repoRemotePath` at `revision` (already mapped) to `destination`,
    // checked against its size and SHA-256 as download() checks; `checked` receives what download() gives
    // it when the file is downloaded.
    // The transfer owns its ".partial" file: a ".lock" file beside the destination is held while it writes,
    // and another downloader of the same destination (in this process or another) waits for it, then
    // takes what it left in place.
    // With `recoveringBlockedPathsBelow`, the destination's folder is made robustly (files blocking it
    // below that folder are cleared); otherwise plainly. A session of `configuration` carries the
    // transfer, or one like the hub client's when absent.
    static Outcome ensure(const RemoteFile& file, std::string_view repoRemotePath,
                          const std::filesystem::path& destination, std::string_view revision,
                          const std::optional<std::filesystem::path>& recoveringBlockedPathsBelow,
                          const DownloadConfig& config,
                          const std::optional<platform::HTTPSessionConfiguration>& configuration,
                          const ByteCallback& onBytes, const DownloadContext& context = {},
                          RemoteFile* checked = nullptr, WhenPresent whenPresent = WhenPresent::keep);

    // The complete, checked partial file of `request`'s body (the caller moves it into place). Without
    // `partialFileURL` a new private file in the temporary folder is used. The file is checked against
    // `expectedSize` (when above 0) and `expectedSha256` (when not empty), or else against what the hub
    // announces of it: a size that differs is refused as it arrives (DownloadError::InvalidArtifact,
    // retried), a digest that differs once the file is whole (DownloadError::DownloadFailed over a
    // DigestMismatchError, not retried); neither keeps anything. `checked`, when given, receives the size
    // and SHA-256 the file was found to have against those (-1 and empty for what neither gave).
    static std::filesystem::path
    download(const platform::HTTPRequest& request, std::string_view path, std::int64_t expectedSize,
             std::string_view expectedSha256, const std::optional<std::filesystem::path>& partialFileURL,
             const ByteCallback& onProgress, int maxAttempts, double minBackoff, const DownloadConfig& config,
             const std::optional<platform::HTTPSessionConfiguration>& configuration,
             const DownloadContext& context = {}, RemoteFile* checked = nullptr);

    // A small file whole in memory, with the same retries and checks, on the hub client's session.
    static std::string fetchData(const platform::URL& from, std::string_view description, int maxAttempts,
                                 double minBackoff, const DownloadContext& context = {});

    // Throws DownloadError::InvalidArtifact for an HTML content type, an empty file, a body that begins
    // with HTML markup or, when `expectedSize` is above 0, a size that differs.
    static void validateDownloadedArtifact(const std::filesystem::path& at,
                                           const platform::HTTPResponse* response, std::string_view path,
                                           std::int64_t expectedSize);

private:
    // What a file is checked against: its size when above 0, its SHA-256 when not empty.
    struct Expected {
        std::int64_t size = -1;
        std::string sha256;
    };

    // `inSharedFolder`: the side file lives in the temporary folder and is made exclusively. `checked`
    // receives what the file was checked against.
    static std::filesystem::path attempt(const platform::HTTPRequest& request, std::string_view path,
                                         const Expected& expected, const std::filesystem::path& partial,
                                         bool inSharedFolder, int number, const ByteCallback& onProgress,
                                         const DownloadConfig& config,
                                         const platform::HTTPSessionConfiguration& sessionConfiguration,
                                         const DownloadContext& context, Expected& checked);
    static std::string fetchAttempt(const platform::HTTPRequest& request, std::string_view description,
                                    const DownloadContext& context);
};

} // namespace sonqua
