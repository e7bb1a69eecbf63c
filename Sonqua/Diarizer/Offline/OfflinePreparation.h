#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "Sonqua/Audio/AudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"
#include "Sonqua/Diarizer/Offline/PreparedDiarization.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The offline diarizer's first stage: segmentation and embedding extraction on two threads joined by an
// unbounded stream of windows, so that embedding starts with the first window. Progress is reported from
// the segmentation thread as (windows done, estimated windows).
class OfflinePreparation {
public:
    using ProgressCallback = std::function<void(std::int64_t processed, std::int64_t total)>;

    OfflinePreparation(OfflineDiarizerConfig config, std::shared_ptr<const OfflineDiarizerModels> models,
                       AppLogger logger);

    // The first worker error is thrown (the stream ends with it and the other worker is stopped); a stop
    // through `stop` ends both workers with platform::CancellationError.
    PreparedDiarization run(std::shared_ptr<AudioSampleSource> audioSource, double audioLoadingSeconds,
                            const ProgressCallback& progressCallback, std::stop_token stop) const;

private:
    OfflineDiarizerConfig config_;
    std::shared_ptr<const OfflineDiarizerModels> models_;
    AppLogger logger_;
};

} // namespace sonqua
