#pragma once

#include <cstdint>

#include "Sonqua/Shared/Download/DownloadProgress.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"

namespace sonqua {

// Turns the bytes of one file of a sequential download into progress reports, every fraction scaled
// by the share of the caller's progress that downloading covers. A value; it keeps no maximum, so a
// transfer that restarts reports a lower fraction.
struct ProgressReporter {
    DownloadProgressHandler handler;
    double downloadPhaseWeight = 1.0;

    // Reports (baseBytes + bytes received) / totalBytes of the weight, with `fileIndex` files done;
    // reports nothing when totalBytes is below 1.
    FileDownloader::ByteCallback liveBytesCallback(std::int64_t baseBytes, std::int64_t totalBytes,
                                                   int fileIndex, int totalFiles) const;
    // For a download whose sizes are not known beforehand: reports (fileIndex + bytes received / the
    // transfer's expected bytes) / totalFiles of the weight, every file a like share, so that a large file
    // moves the progress while it arrives; nothing while the transfer's length is unknown.
    FileDownloader::ByteCallback fileShareCallback(int fileIndex, int totalFiles) const;
    // Reports countedBytes / totalBytes of the weight (filesDone / totalFiles when totalBytes is below 1)
    // once `filesDone` files are fetched.
    void reportFilesDone(std::int64_t countedBytes, std::int64_t totalBytes, int filesDone,
                         int totalFiles) const;
    void report(double fraction, DownloadPhase phase) const;
};

} // namespace sonqua
