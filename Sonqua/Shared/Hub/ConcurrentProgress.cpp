/*
 * Combines the progress of parallel file transfers into one fraction, weighted by the share of the
 * download phase. Transfer callbacks update the bytes in flight and completions turn them into
 * finished bytes, both under the same mutex before reporting.
 */
#include "Sonqua/Shared/Hub/ConcurrentProgress.h"

#include <algorithm>
#include <numeric>

namespace sonqua {

ConcurrentProgress::ConcurrentProgress(ProgressReporter reporter, std::int64_t totalBytes, int totalFiles)
    : reporter_(std::move(reporter)), totalBytes_(totalBytes), totalFiles_(totalFiles) {}

FileDownloader::ByteCallback ConcurrentProgress::liveBytesCallback(int fileIndex) {
    if (!reporter_.handler) {
        return nullptr;
    }
    // The callback captures this object, which must outlive the transfers using it.
    return [this, fileIndex](std::int64_t received, std::int64_t) {
        if (totalBytes_ <= 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        // The count is the file's running total, so it replaces the previous one instead of being
        // added.
        state_.inFlightBytes[fileIndex] = received;
        emitLocked(state_, state_.completedFiles);
    };
}

int ConcurrentProgress::fileCompleted(int fileIndex, std::int64_t size) {
    std::lock_guard lock(mutex_);
    // Removed before the full size is added, or the file would count twice.
    state_.inFlightBytes.erase(fileIndex);
    state_.completedBytes += std::max<std::int64_t>(size, 0);
    ++state_.completedFiles;
    emitLocked(state_, state_.completedFiles);
    return state_.completedFiles;
}

void ConcurrentProgress::emitLocked(Counters& counters, int phaseFiles) {
    // Byte counts are added as doubles: listed sizes near the 64-bit limit plus the bytes in flight
    // could overflow.
    const double inFlight = std::accumulate(
        counters.inFlightBytes.begin(), counters.inFlightBytes.end(), 0.0,
        [](double sum, const auto& entry) { return sum + static_cast<double>(entry.second); });
    double fraction = 1.0;
    if (totalFiles_ >= 1) {
        // Without a known total, files are counted instead: 1 of 4 gives 0.25. With 1000 bytes in
        // total, 400 finished and 100 in flight give 0.5.
        fraction = totalBytes_ < 1 ? static_cast<double>(phaseFiles) / totalFiles_
                                   : (static_cast<double>(counters.completedBytes) + inFlight) /
                                         static_cast<double>(totalBytes_);
    }
    fraction = std::min(fraction, 1.0);
    // Keeps the highest value so far, so a transfer that starts again from 0 does not move the
    // progress back.
    const double value = std::max(counters.maxFraction, reporter_.downloadPhaseWeight * fraction);
    counters.maxFraction = value;
    reporter_.report(value, DownloadPhase::downloading(phaseFiles, totalFiles_));
}

} // namespace sonqua
