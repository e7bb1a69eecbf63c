#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/File.h"
#include "Platform/Net/HTTPRequest.h"
#include "Platform/Net/HTTPSession.h"
#include "Platform/Net/HTTPStreamHandler.h"

namespace sonqua {

// Receives one transfer of the file downloader: writes a 2xx body to the partial file (appending after
// a 206, from byte 0 otherwise), reports progress, and runs the stall watchdog, which cancels the
// transfer when it adds fewer than `minStallBytes` in one window. It keeps what the hub announces of the
// file (on the redirect or the answer) and checks the size while the body arrives: against
// `expectedSize` when it is above 0, else against the announced size, an answer of another length is
// refused before its body and a body that runs past it at the chunk that does. One delegate serves one
// attempt.
class StreamingDownloadDelegate final : public platform::HTTPStreamHandler {
public:
    using ProgressCallback = std::function<void(std::int64_t bytesWritten, std::int64_t expectedTotal)>;
    using ResponseCallback = std::function<void(const platform::HTTPResponse&)>;

    // What the hub announced of the file; fields absent where it said nothing.
    struct Announcement {
        std::optional<std::int64_t> size;
        std::optional<std::string> sha256;
    };

    StreamingDownloadDelegate(std::filesystem::path destination, std::int64_t resumeOffset, std::string path,
                              std::int64_t expectedSize, std::int64_t minStallBytes, double stallWindow,
                              ProgressCallback onProgress, ResponseCallback onResponse,
                              platform::Clock& clock);
    ~StreamingDownloadDelegate() override;
    StreamingDownloadDelegate(const StreamingDownloadDelegate&) = delete;
    StreamingDownloadDelegate& operator=(const StreamingDownloadDelegate&) = delete;

    // Runs the request to its end and returns the answer's head, of whatever status. Throws, in this
    // order of precedence: DownloadError::Stalled, DownloadError::InvalidArtifact for a size refused while
    // arriving, the file error of a failed write, the transport's
    // error (a cancellation through `stop` while the request runs arrives as a cancelled
    // TransportError), and platform::CancellationError when `stop` was requested before it started.
    platform::HTTPResponse run(const platform::HTTPSession& session, const platform::HTTPRequest& request,
                               std::stop_token stop);

    Announcement announcement() const;

    Disposition didReceiveResponse(const platform::HTTPResponse& response) override;
    void willFollowRedirect(const platform::HTTPResponse& redirect) override;
    bool didReceiveData(std::string_view chunk) override;

private:
    struct State {
        platform::File handle;
        std::int64_t bytesWritten = 0;
        std::int64_t expectedTotal = -1;
        std::exception_ptr writeError;
        // Why the size was refused while arriving.
        std::optional<std::string> mismatch;
        Announcement announced;
        bool finished = false;
        std::int64_t bytesAtWindowStart = 0;
        // When the last body bytes arrived (the watch's start before any): a transfer that goes quiet
        // just after a window began has made no progress for up to two windows when it is found stalled.
        platform::Clock::TimePoint lastBytesAt{};
        bool stalled = false;
        // Seconds without meaningful progress when it was found stalled: a window at least.
        double stalledFor = 0;
        bool cancelled = false;
    };

    void startWatchdog();
    // One watchdog tick; false once watching is over.
    bool checkStall();
    std::int64_t expectedTotal(const platform::HTTPResponse& response, std::int64_t start) const;
    void noteAnnouncement(const platform::HTTPResponse& response);
    // The size the body must have: the expected one, else the announced one; -1 when neither is known.
    std::int64_t sizeLimitLocked() const;

    const std::filesystem::path destination_;
    const std::int64_t resumeOffset_;
    const std::string path_;
    const std::int64_t expectedSize_;
    const std::int64_t minStallBytes_;
    const double stallWindow_;
    const ProgressCallback onProgress_;
    const ResponseCallback onResponse_;
    platform::Clock& clock_;

    mutable std::mutex mutex_;
    State state_;
    // Ends the request: requested by the caller's stop, the watchdog and a failed write.
    std::stop_source transferStop_;
    std::jthread watchdog_;
};

} // namespace sonqua
