/*
 * Streams one HTTP body into a partial file while guarding its size and its pace. run() hands this
 * object to the session, which calls back with redirects, the response head and the chunks; a
 * successful head opens and positions the file, and the chunks extend it. A watchdog thread
 * samples the byte count once per window and stops the transfer when it grows too little.
 * Callbacks and watchdog note their reason in state_, under mutex_, and run() turns it into one
 * exception once the transfer has ended and the watchdog is joined.
 */
#include "Sonqua/Shared/Hub/StreamingDownloadDelegate.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Platform/Net/TransportError.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadError.h"
#include "Sonqua/Shared/Hub/HFClient.h"

namespace sonqua {

namespace {

const AppLogger& downloadLogger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

// Capped far beyond any real window, so that the conversion cannot overflow.
platform::Clock::Duration windowDuration(double seconds) {
    return std::chrono::duration_cast<platform::Clock::Duration>(
        std::chrono::duration<double>(std::min(seconds, 1e9)));
}

// The total after the last "/" of "Content-Range" ("bytes 10-99/100"), when it is a number.
std::optional<std::int64_t> contentRangeTotal(std::string_view header) {
    // Empty pieces are dropped, so "bytes 10-99/100" yields "bytes 10-99" and "100".
    std::vector<std::string_view> pieces;
    while (!header.empty()) {
        const auto slash = header.find('/');
        if (slash != 0) {
            pieces.push_back(header.substr(0, slash));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        header.remove_prefix(slash + 1);
    }
    if (pieces.empty()) {
        return std::nullopt;
    }
    const std::string_view last = pieces.back();
    std::int64_t total = 0;
    const auto [end, error] = std::from_chars(last.data(), last.data() + last.size(), total);
    // The whole piece must be a number: "*" (total unknown), "100x" and a value too large for 64
    // bits all give none.
    if (error != std::errc() || end != last.data() + last.size()) {
        return std::nullopt;
    }
    return total;
}

} // namespace

// The clock is kept by reference, so it must outlive the delegate.
StreamingDownloadDelegate::StreamingDownloadDelegate(std::filesystem::path destination,
                                                     std::int64_t resumeOffset, std::string path,
                                                     std::int64_t expectedSize, std::int64_t minStallBytes,
                                                     double stallWindow, ProgressCallback onProgress,
                                                     ResponseCallback onResponse, platform::Clock& clock)
    : destination_(std::move(destination)), resumeOffset_(resumeOffset), path_(std::move(path)),
      expectedSize_(expectedSize), minStallBytes_(minStallBytes), stallWindow_(stallWindow),
      onProgress_(std::move(onProgress)), onResponse_(std::move(onResponse)), clock_(clock) {}

StreamingDownloadDelegate::~StreamingDownloadDelegate() = default;

platform::HTTPResponse StreamingDownloadDelegate::run(const platform::HTTPSession& session,
                                                      const platform::HTTPRequest& request,
                                                      std::stop_token stop) {
    // If stop was requested earlier, this callback runs inside its own constructor, so the check
    // below already sees cancelled. The mutex is released before request_stop(), which runs its
    // callbacks on this thread; one that needed mutex_ would otherwise deadlock.
    std::stop_callback onCallerStop(stop, [this] {
        {
            std::lock_guard lock(mutex_);
            state_.cancelled = true;
        }
        transferStop_.request_stop();
    });
    {
        std::lock_guard lock(mutex_);
        if (state_.cancelled) {
            // Cancelled before the request existed.
            state_.finished = true;
            throw platform::CancellationError();
        }
    }
    startWatchdog();

    std::optional<platform::HTTPResponse> response;
    std::exception_ptr transportError;
    try {
        response = session.stream(request, *this, transferStop_.get_token());
    } catch (...) {
        // Held back rather than passed on, so that the watchdog is joined and the file closed
        // first.
        transportError = std::current_exception();
    }

    // Joined without holding mutex_, since a tick in progress needs it. After the join the stall
    // fields can no longer change.
    if (watchdog_.joinable()) {
        watchdog_.request_stop();
        watchdog_.join();
    }
    std::exception_ptr writeError;
    std::optional<std::string> mismatch;
    bool stalled = false;
    double stalledFor = 0;
    {
        std::lock_guard lock(mutex_);
        state_.finished = true;
        try {
            state_.handle.close();
        } catch (...) {
            // A close error is of no consequence: the validation reads the file back.
        }
        writeError = state_.writeError;
        mismatch = state_.mismatch;
        stalled = state_.stalled;
        stalledFor = state_.stalledFor;
    }
    // A stall, a refused size or a failed write ends the transfer early, and the transport may
    // then report an error of its own. The specific cause is therefore raised ahead of it.
    if (stalled) {
        throw DownloadError::stalled(path_, stalledFor);
    }
    if (mismatch) {
        throw DownloadError::invalidArtifact(path_, *mismatch);
    }
    if (writeError) {
        std::rethrow_exception(writeError);
    }
    if (transportError) {
        std::rethrow_exception(transportError);
    }
    if (!response) {
        throw DownloadError::invalidResponse();
    }
    return *std::move(response);
}

void StreamingDownloadDelegate::startWatchdog() {
    // Written as a negated comparison so that a NaN window turns the watchdog off too.
    if (minStallBytes_ < 1 || !(stallWindow_ > 0)) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Gives the quiet time a starting point; without it, a transfer that never receives a byte
        // would be measured from the clock's epoch.
        state_.lastBytesAt = clock_.now();
    }
    watchdog_ = std::jthread([this](std::stop_token watching) {
        while (clock_.sleepFor(windowDuration(stallWindow_), watching)) {
            if (!checkStall()) {
                return;
            }
        }
    });
}

bool StreamingDownloadDelegate::checkStall() {
    std::int64_t delta = 0;
    {
        std::lock_guard lock(mutex_);
        if (state_.finished || state_.stalled) {
            return false;
        }
        // If the previous tick stored 5000 and the count is now 5400, delta is 400: a minimum of
        // 1000 makes that a stall, a minimum of 400 does not.
        delta = state_.bytesWritten - state_.bytesAtWindowStart;
        state_.bytesAtWindowStart = state_.bytesWritten;
        if (delta >= minStallBytes_) {
            return true;
        }
        state_.stalled = true;
        // With a 30 s window and the last bytes at 2 s, the tick at 30 s can pass and the one at
        // 60 s reports 58 s. If a few bytes trickled in 1 s before the tick, the maximum reports
        // 30 s instead.
        const double quiet = std::chrono::duration<double>(clock_.now() - state_.lastBytesAt).count();
        state_.stalledFor = std::max(stallWindow_, quiet);
    }
    // Truncated before formatting, so a window of 30.9 s is logged as 30 and not rounded to 31.
    downloadLogger().warning(
        fmt::format("Download of {} stalled (<{} bytes in {:.0f}s); cancelling for retry.", path_,
                    minStallBytes_, std::trunc(stallWindow_) + 0.0));
    // Requested after mutex_ is released, for the same reason as in run(); the cause is already
    // recorded by then.
    transferStop_.request_stop();
    return false;
}

StreamingDownloadDelegate::Announcement StreamingDownloadDelegate::announcement() const {
    std::lock_guard lock(mutex_);
    return state_.announced;
}

void StreamingDownloadDelegate::noteAnnouncement(const platform::HTTPResponse& response) {
    auto size = HFClient::linkedSize(response);
    auto sha256 = HFClient::linkedSha256(response);
    std::lock_guard lock(mutex_);
    // Present values alone overwrite, so what a redirect announced survives a final answer that
    // says nothing.
    if (size) {
        state_.announced.size = size;
    }
    if (sha256) {
        state_.announced.sha256 = std::move(sha256);
    }
}

std::int64_t StreamingDownloadDelegate::sizeLimitLocked() const {
    // The caller must hold mutex_, because the announced size can change with each response.
    if (expectedSize_ > 0) {
        return expectedSize_;
    }
    return state_.announced.size.value_or(-1);
}

void StreamingDownloadDelegate::willFollowRedirect(const platform::HTTPResponse& redirect) {
    noteAnnouncement(redirect);
}

platform::HTTPStreamHandler::Disposition
StreamingDownloadDelegate::didReceiveResponse(const platform::HTTPResponse& response) {
    noteAnnouncement(response);
    // Called without mutex_, so the handler may call announcement(), which takes it.
    if (onResponse_) {
        onResponse_(response);
    }
    if (!response.isSuccess()) {
        return Disposition::allow; // the body is ignored; the status is judged afterwards
    }
    {
        // A length that is not the file's is refused before a byte of it is written.
        const std::int64_t offered = expectedTotal(response, response.statusCode == 206 ? resumeOffset_ : 0);
        std::lock_guard lock(mutex_);
        const std::int64_t limit = sizeLimitLocked();
        // An unknown limit or length passes. With a limit of 100 and a resume offset of 40, a 206
        // carrying 60 bytes and no range total counts as 100 and is accepted; a 200 carrying 60
        // counts as 60 and is refused.
        if (limit > 0 && offered >= 0 && offered != limit) {
            state_.mismatch = fmt::format("size mismatch (expected {} bytes, got {})", limit, offered);
            state_.cancelled = true;
            return Disposition::cancel;
        }
    }

    platform::File handle;
    std::int64_t start = 0;
    try {
        // Opened and positioned in a local first; state_ receives the handle once that has
        // succeeded, so a failure here leaves no file open for chunks.
        handle = platform::File::openForWriting(destination_);
        if (response.statusCode == 206) {
            // New bytes go to the end of the file but are counted from resumeOffset_, so the
            // partial file must be exactly that long.
            handle.seekToEnd();
            start = resumeOffset_;
        } else {
            // Any other success carries the file from its start, so bytes of an earlier attempt
            // must go.
            handle.truncate(0);
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        state_.writeError = std::current_exception();
        return Disposition::cancel;
    }
    const std::int64_t total = expectedTotal(response, start);
    std::lock_guard lock(mutex_);
    state_.handle = std::move(handle);
    state_.bytesWritten = start;
    state_.expectedTotal = total;
    return Disposition::allow;
}

std::int64_t StreamingDownloadDelegate::expectedTotal(const platform::HTTPResponse& response,
                                                      std::int64_t start) const {
    // The range total already covers the whole file. Otherwise the body length is only the
    // remainder: 90 bytes after a start of 10 make 100.
    if (const auto range = response.value("Content-Range")) {
        if (const auto total = contentRangeTotal(*range)) {
            return *total;
        }
    }
    return response.expectedContentLength >= 0 ? response.expectedContentLength + start : -1;
}

bool StreamingDownloadDelegate::didReceiveData(std::string_view chunk) {
    std::optional<std::pair<std::int64_t, std::int64_t>> report;
    {
        std::lock_guard lock(mutex_);
        // The file is open only after an accepted 2xx head. An error body is consumed with true,
        // so that the transfer ends normally and run() can return its status.
        if (!state_.handle.isOpen()) {
            return true; // a body that is not being kept
        }
        const std::int64_t limit = sizeLimitLocked();
        // Tested before writing: at 90 of 100 bytes a chunk of 10 fits, while one of 20 is refused
        // whole. A body that ends short is not noticed here.
        if (limit > 0 && state_.bytesWritten + static_cast<std::int64_t>(chunk.size()) > limit) {
            state_.mismatch = fmt::format("size mismatch (expected {} bytes, got more)", limit);
            state_.cancelled = true;
            return false;
        }
        if (!state_.writeError) {
            try {
                state_.handle.write(chunk);
                // Count and time move only after the write succeeded, so failed bytes count
                // neither as progress nor against a stall.
                state_.bytesWritten += static_cast<std::int64_t>(chunk.size());
                state_.lastBytesAt = clock_.now();
                report.emplace(state_.bytesWritten, state_.expectedTotal);
            } catch (...) {
                state_.writeError = std::current_exception();
            }
        }
        // No report means the write failed, now or earlier.
        if (!report) {
            state_.cancelled = true;
        }
    }
    if (!report) {
        return false; // the write error is raised once the transfer has ended
    }
    // The figures were copied under the lock and are handed over after its release, so a slow
    // handler does not hold up the watchdog.
    if (onProgress_) {
        onProgress_(report->first, report->second);
    }
    return true;
}

} // namespace sonqua
