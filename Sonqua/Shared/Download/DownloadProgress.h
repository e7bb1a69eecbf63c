#pragma once

#include <functional>
#include <utility>

#include "Sonqua/Shared/Download/DownloadPhase.h"

namespace sonqua {

// One report to a caller's progress handler. Callers outside the package read the fraction only.
struct DownloadProgress {
    // Of the whole operation, 0 to 1.
    double fractionCompleted;
    DownloadPhase phase;

    DownloadProgress(double fraction, DownloadPhase currentPhase)
        : fractionCompleted(fraction), phase(std::move(currentPhase)) {}

    friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

// A caller's progress handler; it may be called from any thread.
using DownloadProgressHandler = std::function<void(const DownloadProgress&)>;

} // namespace sonqua
