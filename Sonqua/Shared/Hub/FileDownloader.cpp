/*
 * Fetches files over HTTP in two ways: large ones streamed to a side file on disk, small ones read
 * whole into memory. ensure() guards a destination with a lock, hands the transfer to download(),
 * and renames the finished side file over the destination. download() runs attempt() under the
 * retry policy; what passes from one attempt to the next is the side file and its validator
 * sidecar on disk, so a later attempt can continue where an earlier one stopped. fetchData()
 * follows the same retry pattern through fetchAttempt(), but keeps nothing between attempts.
 */
#include "Sonqua/Shared/Hub/FileDownloader.h"

#include <fmt/format.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/ExclusiveFileLock.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/PercentEncoding.h"
#include "Platform/Foundation/Sha256.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Download/DigestMismatchError.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Download/HTTPStatusError.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/StreamingDownloadDelegate.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// Letters, digits and the characters a URL path may carry as they are; every other byte escaped.
std::string percentEncodedPath(std::string_view path) {
    // The slash is kept, so folders in the path stay folders, while "?", "#" and "%" are escaped
    // and cannot start a query, a fragment or a false escape. For example "a b/c#1.bin" becomes
    // "a%20b/c%231.bin".
    return platform::percentEncoded(path, "@!$&'()*+,-./:;=_~");
}

fs::path sidecarOf(const fs::path& partial) {
    return HubFiles::appendingExtension(partial, "etag");
}

// The two files go together because a sidecar describes the bytes beside it. Errors are ignored so
// that a failed removal cannot replace the exception a caller is about to throw.
void clearPartialDownload(const fs::path& partial) {
    HubFiles::removeIgnoringErrors(partial);
    HubFiles::removeIgnoringErrors(sidecarOf(partial));
}

// The server's strong ETag, else its Last-Modified value.
std::optional<std::string> resumeValidator(const platform::HTTPResponse& response) {
    // If-Range needs a strong comparison, so a weak tag such as W/"abc" is passed over in favour
    // of the date.
    if (auto etag = response.value("ETag"); etag && !etag->starts_with("W/")) {
        return etag;
    }
    return response.value("Last-Modified");
}

// Gives back the lowered header value rather than a flag, so that callers can quote it in their
// error. The search is for a substring because the type may carry parameters, as in "Text/HTML;
// charset=UTF-8".
std::optional<std::string> htmlContentType(const platform::HTTPResponse& response) {
    const auto type = response.value("Content-Type");
    if (!type) {
        return std::nullopt;
    }
    std::string lowered = platform::lowercased(*type);
    if (lowered.find("text/html") == std::string::npos) {
        return std::nullopt;
    }
    return lowered;
}

// A 429 or 503 as a rate limit, with the server's delay as a hint when it gave one.
[[noreturn]] void throwRateLimited(const platform::HTTPResponse& response, std::string_view doing) {
    const int status = response.statusCode;
    auto error =
        DownloadError::rateLimited(status, fmt::format("Rate limited while {} (HTTP {})", doing, status));
    if (const auto delay = HFClient::retryAfter(response)) {
        // The hint wraps the rate limit error, so the cause travels along with the delay.
        throw RetryPolicy::RetryAfterHint(std::make_exception_ptr(error), *delay);
    }
    throw error;
}

[[noreturn]] void throwFailedStatus(std::string_view path, int status) {
    throw DownloadError::downloadFailed(std::string(path), std::make_exception_ptr(HTTPStatusError(status)));
}

// Turns the throwing validation into a yes or no for a side file left by an earlier run, for which
// there is no response to inspect. Exceptions other than DownloadError still pass through.
bool passesChecks(const fs::path& partial, std::string_view path, std::int64_t expectedSize) {
    try {
        FileDownloader::validateDownloadedArtifact(partial, nullptr, path, expectedSize);
        return true;
    } catch (const DownloadError&) {
        return false;
    }
}

// A whole file whose SHA-256 is not `expected` (when one is known) goes, with its sidecar, and is refused.
void checkDigest(const fs::path& partial, std::string_view path, const std::string& expected) {
    if (expected.empty()) {
        return;
    }
    // This reads the whole file again from disk. The comparison below is of plain text, so the
    // expected digest must use the same letter case as ofFile() gives.
    const std::string got = platform::Sha256::ofFile(partial);
    if (got != expected) {
        clearPartialDownload(partial);
        throw DownloadError::downloadFailed(std::string(path),
                                            std::make_exception_ptr(DigestMismatchError::of(expected, got)));
    }
}

bool isRateLimit(int status) {
    return status == 429 || status == 503;
}

} // namespace

const AppLogger& FileDownloader::logger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

FileDownloader::Outcome
FileDownloader::ensure(const RemoteFile& file, std::string_view repoRemotePath, const fs::path& destination,
                       std::string_view revision, const std::optional<fs::path>& recoveringBlockedPathsBelow,
                       const DownloadConfig& config,
                       const std::optional<platform::HTTPSessionConfiguration>& configuration,
                       const ByteCallback& onBytes, const DownloadContext& context, RemoteFile* checked,
                       WhenPresent whenPresent) {
    // This first look is made without the lock, so a file already in the cache costs neither a
    // folder nor a lock file.
    if (whenPresent == WhenPresent::keep && HubFiles::exists(destination)) {
        return Outcome::alreadyPresent;
    }
    if (recoveringBlockedPathsBelow) {
        ModelCache::createDirectoryRobustly(destination.parent_path(), *recoveringBlockedPathsBelow);
    } else {
        HubFiles::createDirectories(destination.parent_path());
    }

    // A listed size of 0 must be handled before the transfer, since validateDownloadedArtifact()
    // refuses empty files and would fail each attempt. An unknown size is negative and goes on to
    // the download.
    if (file.size == 0) {
        platform::File::openForWriting(destination).close();
        return Outcome::createdEmpty;
    }

    // The partial file is this download's alone while it writes: another copy of the app (a second login
    // of the same user) that wants the same file waits here, then takes the file that one left in place.
    const auto lock = platform::ExclusiveFileLock::acquire(
        HubFiles::appendingExtension(destination, "lock"), context.stop,
        [&] { logger().info(fmt::format("Waiting for another download of {} to end", file.path)); });
    // The look has to be repeated under the lock: the file may have been put in place by another
    // downloader while this one waited.
    if (HubFiles::exists(destination) && (whenPresent == WhenPresent::keep ||
                                          (file.size > 0 && HubFiles::fileSize(destination) == file.size))) {
        return Outcome::alreadyPresent;
    }

    const platform::URL url =
        ModelRegistry::resolveModel(repoRemotePath, percentEncodedPath(file.path), revision);
    // The request is built once and carries the token if the address qualifies; attempt() copies
    // it before adding range headers, so one attempt's range does not leak into the next.
    const platform::HTTPRequest request = HFClient::request(url, config.timeout);
    // The side file sits in the destination's own folder, so the final rename stays within one
    // file system. The literals allow 4 attempts with a minimum backoff of 1.0.
    const fs::path partial = download(request, file.path, file.size, file.sha256,
                                      HubFiles::appendingExtension(destination, "partial"), onBytes, 4, 1.0,
                                      config, configuration, context, checked);
    // rename(2) replaces a file in one step: a reader sees the old copy or the new one, never neither.
    if (HubFiles::isRealDirectory(destination)) {
        // A rename cannot put a file over a directory, so a directory in the way is removed first.
        // That happens after the download has succeeded, so a failed transfer leaves it alone.
        HubFiles::removeAll(destination);
    }
    // The lock is still held here, as it lives until the function returns; a waiting downloader
    // therefore finds the finished file when its turn comes.
    HubFiles::rename(partial, destination);
    return Outcome::downloaded;
}

fs::path FileDownloader::download(const platform::HTTPRequest& request, std::string_view path,
                                  std::int64_t expectedSize, std::string_view expectedSha256,
                                  const std::optional<fs::path>& partialFileURL,
                                  const ByteCallback& onProgress, int maxAttempts, double minBackoff,
                                  const DownloadConfig& config,
                                  const std::optional<platform::HTTPSessionConfiguration>& configuration,
                                  const DownloadContext& context, RemoteFile* checked) {
    // The random name is chosen once, outside the retry loop. Choosing it per attempt would give
    // each one a fresh file and leave nothing to resume.
    const fs::path partial = partialFileURL.value_or(platform::StandardDirectories::temporary() /
                                                     (platform::UUID::random().uuidString() + ".partial"));
    const auto sessionConfiguration = configuration.value_or(HFClient::session().configuration());
    // Filled by the attempt that succeeds, since attempt() assigns it just before returning; a
    // failed attempt leaves it untouched.
    Expected found;
    fs::path whole = RetryPolicy::withRetry(
        path, maxAttempts, minBackoff, logger(), context.clockOrSystem(), context.stop, [&](int number) {
            return attempt(request, path, {expectedSize, std::string(expectedSha256)}, partial,
                           !partialFileURL, number, onProgress, config, sessionConfiguration, context, found);
        });
    if (checked) {
        *checked = RemoteFile{std::string(path), found.size, std::move(found.sha256)};
    }
    return whole;
}

// Works in three stages: decide from the side file and its sidecar whether to resume, keep or
// discard; run the transfer; then judge the status and the finished file. When it throws, what it
// leaves on disk decides how the next attempt begins, so each failure path must either keep a
// resumable pair or clear both files.
fs::path FileDownloader::attempt(const platform::HTTPRequest& original, std::string_view path,
                                 const Expected& expected, const fs::path& partial, bool inSharedFolder,
                                 int number, const ByteCallback& onProgress, const DownloadConfig& config,
                                 const platform::HTTPSessionConfiguration& sessionConfiguration,
                                 const DownloadContext& context, Expected& checked) {
    // Tested on each attempt, and before any file is touched, so going offline between retries
    // stops the download but keeps what has arrived.
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("download({})", path));
    }
    platform::HTTPRequest request = original;
    const fs::path sidecar = sidecarOf(partial);
    const std::int64_t size = HubFiles::fileSize(partial);
    const auto storedValidator = HubFiles::read(sidecar);

    const std::int64_t expectedSize = expected.size;
    std::int64_t offset = 0;
    if (!storedValidator) {
        // Bytes without a validator cannot be tied to a version of the remote file. Resuming them
        // could join the halves of two versions, so they are dropped.
        if (size >= 1) {
            clearPartialDownload(partial);
        }
    } else if (size < 1) {
        // Nothing to resume.
    } else if (const std::string validator(platform::trimmingWhitespace(*storedValidator));
               validator.empty()) {
        // A blank validator gives If-Range nothing to compare, so it counts as having none.
        clearPartialDownload(partial);
    } else if (expectedSize < 1 || size < expectedSize) {
        // Byte positions start at 0, so 1000 bytes on disk ask for "bytes=1000-", the first byte
        // still lacking. If-Range makes the server send the full file with a 200 instead of a 206
        // when the validator no longer matches.
        request.headers.set("Range", fmt::format("bytes={}-", size));
        request.headers.set("If-Range", validator);
        logger().info(fmt::format("Resuming {} from byte {} (attempt {})", path, size, number));
        // Stays 0 in the other branches; the 416 handling below relies on it to tell a resumed
        // request from a fresh one.
        offset = size;
    } else if (passesChecks(partial, path, expectedSize) &&
               (expected.sha256.empty() || platform::Sha256::ofFile(partial) == expected.sha256)) {
        // A transfer that ended whole but was never moved into place (the program was killed, say); one
        // of other bytes is fetched again.
        HubFiles::removeIgnoringErrors(sidecar);
        logger().info(fmt::format("Kept the whole partial download of {}", path));
        // Reached without any request, so what is reported is the pinned values alone; the digest
        // stays empty if none was pinned.
        checked = expected;
        return partial;
    } else {
        // The side file is at least as long as expected but fails a check. With 500 bytes expected
        // and 600 on disk, for instance, the size differs and the transfer restarts from byte 0.
        clearPartialDownload(partial);
    }

    // In a shared folder the side file is made exclusively, so nobody else's file is ever written to.
    if (inSharedFolder && !HubFiles::exists(partial)) {
        platform::File::createExclusive(partial).close();
    }

    // A full body replaces whatever was on disk, so its validator replaces the stored one.
    const auto onResponse = [&sidecar](const platform::HTTPResponse& response) {
        // A 206 continues the bytes the stored validator already describes, and an error answer is
        // not the file at all. In both cases the sidecar must stay as it is, or a later resume
        // would be lost or tied to the wrong version.
        if (response.statusCode == 206 || !response.isSuccess()) {
            return;
        }
        if (const auto validator = resumeValidator(response)) {
            try {
                platform::writeFileAtomically(sidecar, *validator);
            } catch (const std::exception&) {
                // Without a sidecar the next attempt starts over; nothing worse.
            }
        } else {
            // Leaving the old sidecar would pair the new body with the validator of an earlier
            // one.
            HubFiles::removeIgnoringErrors(sidecar);
        }
    };
    StreamingDownloadDelegate delegate(partial, offset, std::string(path), expectedSize, config.minStallBytes,
                                       config.stallWindow, onProgress, onResponse, context.clockOrSystem());
    const platform::HTTPSession session(sessionConfiguration);
    const platform::HTTPResponse response = [&] {
        try {
            return delegate.run(session, request, context.stop);
        } catch (const DownloadError& error) {
            // A size refused while arriving: nothing of that answer may be resumed.
            if (error.is<DownloadError::InvalidArtifact>()) {
                // Other failures, such as a broken connection, skip this and leave both files,
                // which is what lets the next attempt resume.
                clearPartialDownload(partial);
            }
            throw;
        }
    }();
    // Where nothing is pinned, what the hub announced of the file is what it is checked against.
    const StreamingDownloadDelegate::Announcement announced = delegate.announcement();
    // A pinned size wins over the announced one. With -1 pinned and 1048576 announced, the check
    // uses 1048576; with neither, -1 turns the size check off.
    const std::int64_t wholeSize = expectedSize > 0 ? expectedSize : announced.size.value_or(-1);
    const std::string wholeSha256 =
        !expected.sha256.empty() ? expected.sha256 : announced.sha256.value_or("");

    const int status = response.statusCode;
    // Must come before the general status check, which would turn a 429 or 503 into a plain
    // failure and lose the server's delay.
    if (isRateLimit(status)) {
        throwRateLimited(response, fmt::format("downloading {}", path));
    }
    if (status == 416 && offset > 0 && (wholeSize < 1 || wholeSize == offset) &&
        response.value("Content-Range") == fmt::format("bytes */{}", offset)) {
        // The partial file already holds the whole file: the server has nothing after its last byte.
        validateDownloadedArtifact(partial, nullptr, path, wholeSize);
        checkDigest(partial, path, wholeSha256);
        HubFiles::removeIgnoringErrors(sidecar);
        logger().info(fmt::format("Kept the whole partial download of {}", path));
        checked = {wholeSize, wholeSha256};
        return partial;
    }
    if (status == 416) {
        // Any other 416 means the stored bytes do not fit the remote file. With both files gone,
        // the next attempt sends no Range header and starts over.
        clearPartialDownload(partial);
        throw DownloadError::invalidArtifact(std::string(path), "server rejected resume range (416)");
    }
    if (!response.isSuccess()) {
        // The side file and sidecar are kept, as an error status says nothing against the bytes
        // already stored.
        throwFailedStatus(path, status);
    }
    try {
        validateDownloadedArtifact(partial, &response, path, wholeSize);
    } catch (...) {
        // A refused body must not survive together with its sidecar, or the next attempt might
        // resume from it.
        clearPartialDownload(partial);
        throw;
    }
    // Outside the try block because checkDigest() clears the files itself on a mismatch. It runs
    // last, after the cheaper checks have passed.
    checkDigest(partial, path, wholeSha256);
    // The side file is about to be moved by the caller, which would leave the sidecar behind with
    // nothing to describe.
    HubFiles::removeIgnoringErrors(sidecar);
    checked = {wholeSize, wholeSha256};
    return partial;
}

std::string FileDownloader::fetchData(const platform::URL& from, std::string_view description,
                                      int maxAttempts, double minBackoff, const DownloadContext& context) {
    const platform::HTTPRequest request = HFClient::request(from, HFClient::fetchTimeoutSeconds);
    return RetryPolicy::withRetry(description, maxAttempts, minBackoff, logger(), context.clockOrSystem(),
                                  context.stop,
                                  [&](int) { return fetchAttempt(request, description, context); });
}

std::string FileDownloader::fetchAttempt(const platform::HTTPRequest& request, std::string_view description,
                                         const DownloadContext& context) {
    if (HFClient::offlineMode()) {
        throw DownloadError::networkDisabled(fmt::format("fetchFile({})", description));
    }
    // The body arrives whole before the status is looked at, which suits small files; nothing is
    // resumed, so a retry fetches it all again.
    auto [body, response] = HFClient::session().data(request, context.stop);
    if (isRateLimit(response.statusCode)) {
        throwRateLimited(response, fmt::format("fetching {}", description));
    }
    if (!response.isSuccess()) {
        throwFailedStatus(description, response.statusCode);
    }
    // Some servers answer with a web page and a success status, so the header is tested here and
    // the body's first bytes below.
    if (const auto type = htmlContentType(response)) {
        throw DownloadError::invalidArtifact(std::string(description),
                                             "server returned Content-Type: " + *type);
    }
    if (body.empty()) {
        throw DownloadError::invalidArtifact(std::string(description), "empty file");
    }
    if (HFClient::looksLikeHTML(body)) {
        throw DownloadError::invalidArtifact(std::string(description),
                                             "response body begins with HTML markup");
    }
    // A structured binding is not moved implicitly on return, so without std::move the whole body
    // would be copied.
    return std::move(body);
}

void FileDownloader::validateDownloadedArtifact(const fs::path& at, const platform::HTTPResponse* response,
                                                std::string_view path, std::int64_t expectedSize) {
    // Throws each time it is called, so the checks below can rely on the earlier ones having
    // passed.
    const auto refuse = [&](std::string reason) {
        throw DownloadError::invalidArtifact(std::string(path), std::move(reason));
    };
    // The response is null when the bytes came from an earlier transfer; the checks on the file
    // itself still apply.
    if (response) {
        if (const auto type = htmlContentType(*response)) {
            refuse("server returned Content-Type: " + *type);
        }
    }
    std::error_code error;
    // The overload with an error code does not throw, so a file that is missing or unreadable is
    // refused below in the same way as an empty one.
    const auto size = fs::file_size(at, error);
    if (error || size == 0) {
        refuse("empty file");
    }
    // Reading just the prefix keeps this cheap for large files. It comes before the size check so
    // that a web page is reported as markup rather than as a size mismatch.
    if (const auto head = HubFiles::readPrefix(at, HFClient::sniffedBytes);
        head && HFClient::looksLikeHTML(*head)) {
        refuse("response body begins with HTML markup");
    }
    if (expectedSize > 0 && static_cast<std::int64_t>(size) != expectedSize) {
        refuse(fmt::format("size mismatch (expected {} bytes, got {})", expectedSize, size));
    }
}

} // namespace sonqua
