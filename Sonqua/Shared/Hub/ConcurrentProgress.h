#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "Sonqua/Shared/Hub/ProgressReporter.h"

namespace sonqua {

// The progress of a folder download whose files transfer at once: bytes in flight per file plus the
// sizes of finished files, reported under one lock so that reports are serialized and never decrease.
// The handler runs while that lock is held and must not call back into this object.
class ConcurrentProgress {
public:
    ConcurrentProgress(ProgressReporter reporter, std::int64_t totalBytes, int totalFiles);

    // Absent when there is no handler.
    FileDownloader::ByteCallback liveBytesCallback(int fileIndex);
    // Counts the file as finished (a negative size as 0), reports, and returns the files finished.
    int fileCompleted(int fileIndex, std::int64_t size);

private:
    struct Counters {
        std::map<int, std::int64_t> inFlightBytes;
        std::int64_t completedBytes = 0;
        int completedFiles = 0;
        double maxFraction = 0;
    };

    // The caller holds the lock.
    void emitLocked(Counters& counters, int phaseFiles);

    std::mutex mutex_;
    Counters state_;
    const ProgressReporter reporter_;
    const std::int64_t totalBytes_;
    const int totalFiles_;
};

} // namespace sonqua
