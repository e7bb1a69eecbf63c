/*
 * Computes progress fractions from byte and file counts and hands them to the caller's handler.
 * The callbacks made here report while a file is arriving, and reportFilesDone reports between
 * files. Both ways end in report, which does no scaling, so the weight has to be applied before
 * calling it.
 */
#include "Sonqua/Shared/Hub/ProgressReporter.h"

#include <algorithm>

namespace sonqua {

FileDownloader::ByteCallback ProgressReporter::liveBytesCallback(std::int64_t baseBytes,
                                                                 std::int64_t totalBytes, int fileIndex,
                                                                 int totalFiles) const {
    // The closure holds a copy of the reporter, so it stays usable after this object is gone. With
    // weight 0.5, 100 bytes already counted and a total of 400, 150 received bytes give 250 / 400
    // = 0.625, reported as 0.3125.
    return [reporter = *this, baseBytes, totalBytes, fileIndex, totalFiles](std::int64_t received,
                                                                            std::int64_t) {
        if (totalBytes < 1) {
            return;
        }
        // Added as doubles: a listed size near the 64-bit limit plus the bytes received could overflow.
        const double done =
            totalFiles < 1 ? 1.0
                           : std::min(1.0, (static_cast<double>(baseBytes) + static_cast<double>(received)) /
                                               static_cast<double>(totalBytes));
        reporter.report(reporter.downloadPhaseWeight * done,
                        DownloadPhase::downloading(fileIndex, totalFiles));
    };
}

FileDownloader::ByteCallback ProgressReporter::fileShareCallback(int fileIndex, int totalFiles) const {
    return [reporter = *this, fileIndex, totalFiles](std::int64_t received, std::int64_t expected) {
        if (expected < 1 || totalFiles < 1) {
            return;
        }
        // The clamp keeps a transfer that delivers more than it announced inside its own file's
        // share. With weight 1, file index 1 of 4 at half its bytes gives (1 + 0.5) / 4 = 0.375.
        const double within =
            std::clamp(static_cast<double>(received) / static_cast<double>(expected), 0.0, 1.0);
        reporter.report(reporter.downloadPhaseWeight * (fileIndex + within) / totalFiles,
                        DownloadPhase::downloading(fileIndex, totalFiles));
    };
}

void ProgressReporter::reportFilesDone(std::int64_t countedBytes, std::int64_t totalBytes, int filesDone,
                                       int totalFiles) const {
    const double done = totalBytes >= 1 ? static_cast<double>(countedBytes) / static_cast<double>(totalBytes)
                                        : static_cast<double>(filesDone) / totalFiles;
    report(downloadPhaseWeight * std::min(done, 1.0), DownloadPhase::downloading(filesDone, totalFiles));
}

void ProgressReporter::report(double fraction, DownloadPhase phase) const {
    // Calling an empty std::function would throw, so a missing handler simply means no report.
    if (handler) {
        handler(DownloadProgress(fraction, std::move(phase)));
    }
}

} // namespace sonqua
