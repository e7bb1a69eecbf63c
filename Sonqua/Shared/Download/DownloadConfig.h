#pragma once

#include <cstdint>

namespace sonqua {

// The tuning values of a model download.
struct DownloadConfig {
    // The longest wait for data before a file request fails as timed out, in seconds.
    double timeout;
    // The least a transfer must add within one stall window; below 1, stall detection is off.
    std::int64_t minStallBytes;
    // Seconds; 0 or less switches stall detection off. Must be finite: messages show it in whole seconds.
    double stallWindow;
    // Files of one model download in flight at once.
    int maxConcurrentFiles;

    constexpr DownloadConfig(double timeoutSeconds, std::int64_t stallBytes, double stallSeconds,
                             int concurrentFiles)
        : timeout(timeoutSeconds), minStallBytes(stallBytes), stallWindow(stallSeconds),
          maxConcurrentFiles(concurrentFiles) {}

    // What every caller outside the package passes: 30 minutes, 1 MiB per 2 minutes, 4 files.
    static constexpr DownloadConfig defaultConfig() { return DownloadConfig(1800, 1048576, 120, 4); }

    friend bool operator==(const DownloadConfig&, const DownloadConfig&) = default;
};

} // namespace sonqua
