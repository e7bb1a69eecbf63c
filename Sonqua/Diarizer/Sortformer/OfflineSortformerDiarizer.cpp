/*
 * Turns a whole recording into a speaker timeline in one call. Samples are brought to the
 * configured rate, converted to mel features and sent through the model window by window. The
 * predictions are merged into one matrix, with a row per output frame and a column per speaker,
 * which is handed to a new DiarizerTimeline. One of the initialize methods has to install the
 * models first. A single mutex guards them, so installing models and running a recording wait for
 * each other.
 */
#include "Sonqua/Diarizer/Sortformer/OfflineSortformerDiarizer.h"

#include <algorithm>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerMelSpectrogram.h"
#include "Sonqua/Diarizer/Sortformer/SortformerSpeakerStitcher.h"

namespace sonqua {

OfflineSortformerDiarizer::OfflineSortformerDiarizer(OfflineSortformerConfig config,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig)
    : logger_("OfflineSortformerDiarizer"), config_(config),
      timelineConfig_(timelineConfig.value_or(
          DiarizerTimelineConfig::defaultConfig(config.numSpeakers, config.frameDurationSeconds()))),
      melSpectrogram_(makeSortformerMelSpectrogram(config.sampleRate, config.melFeatures, config.melStride,
                                                   config.melWindow)) {}

void OfflineSortformerDiarizer::initialize(const std::filesystem::path& modelPath,
                                           platform::ComputeUnits computeUnits) {
    OfflineSortformerModels models = OfflineSortformerModels::load(config_, modelPath, computeUnits);
    // Held just for the swap. If a recording is being processed, this waits until it ends, so a
    // run never changes models between windows.
    std::lock_guard guard(mutex_);
    models_ = std::move(models);
}

void OfflineSortformerDiarizer::initializeFromHuggingFace(platform::ComputeUnits computeUnits,
                                                          const DownloadProgressHandler& progressHandler) {
    OfflineSortformerModels models =
        OfflineSortformerModels::loadFromHuggingFace(config_, std::nullopt, computeUnits, progressHandler);
    std::lock_guard guard(mutex_);
    models_ = std::move(models);
}

void OfflineSortformerDiarizer::initialize(OfflineSortformerModels models) {
    std::lock_guard guard(mutex_);
    models_ = std::move(models);
}

bool OfflineSortformerDiarizer::isAvailable() const {
    std::lock_guard guard(mutex_);
    return models_.has_value();
}

std::shared_ptr<DiarizerTimeline>
OfflineSortformerDiarizer::processComplete(std::span<const float> samples,
                                           std::optional<double> sourceSampleRate, std::stop_token stop) {
    std::lock_guard guard(mutex_);
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    // No source rate means that the samples already have the configured one.
    if (sourceSampleRate && *sourceSampleRate != static_cast<double>(config_.sampleRate)) {
        const std::vector<float> resampled = AudioConverter(static_cast<double>(config_.sampleRate), false)
                                                 .resample(samples, *sourceSampleRate);
        return processCompleteLocked(resampled, stop);
    }
    return processCompleteLocked(samples, stop);
}

std::shared_ptr<DiarizerTimeline>
OfflineSortformerDiarizer::processComplete(const std::filesystem::path& audioFile, std::stop_token stop) {
    const std::vector<float> samples =
        AudioConverter(static_cast<double>(config_.sampleRate), false).resampleAudioFile(audioFile);
    // The samples already have the configured rate, so nullopt prevents a second resampling. The
    // lock is first taken in the call, after decoding.
    return processComplete(samples, std::nullopt, stop);
}

// The caller holds mutex_ and has checked models_, which is dereferenced here without another
// test.
std::shared_ptr<DiarizerTimeline>
OfflineSortformerDiarizer::processCompleteLocked(std::span<const float> samples, std::stop_token stop) {
    if (samples.empty()) {
        return std::make_shared<DiarizerTimeline>(timelineConfig_);
    }
    const AudioMelSpectrogram::FlatResult features = melSpectrogram_.computeFlatTransposed(samples, 0);
    const std::int64_t N = features.numFrames;
    if (N < 1) {
        return std::make_shared<DiarizerTimeline>(timelineConfig_);
    }
    const std::int64_t Wo = config_.windowOutputFrames;
    const std::int64_t S = config_.subsamplingFactor;
    const std::int64_t K = config_.numSpeakers;
    const std::int64_t F = config_.melFeatures;
    const std::int64_t Wm = Wo * S;
    // Capping the overlap below the window length keeps the hop Hm at one output frame or more, so
    // the loop moves forward. With Wo = 10, O = 4 and S = 8, a window is 80 mel frames and the hop
    // is (10 - 4) * 8 = 48.
    const std::int64_t O = std::min(Wo - 1, static_cast<std::int64_t>(config_.overlapOutputFrames));
    const std::int64_t Oc = std::max<std::int64_t>(O, 0);
    const std::int64_t Hm = (Wo - Oc) * S;
    // Rounded up, so a partly covered last output frame gets a row: 17 mel frames with S = 8 give
    // (17 + 7) / 8 = 3.
    const std::int64_t T = (N + S - 1) / S;

    std::vector<float> global(static_cast<std::size_t>(T * K), 0.0f);
    std::vector<bool> filled(static_cast<std::size_t>(T), false);
    std::vector<float> globalOverlap;
    std::vector<float> windowOverlap;
    std::int64_t m = 0;
    std::int64_t windows = 0;
    while (true) {
        if (stop.stop_requested()) {
            throw platform::CancellationError();
        }
        const std::int64_t R = N - m;
        const std::int64_t V = std::min(R, Wm);
        const std::vector<float> P = models_->runOffline(
            std::span<const float>(features.mel)
                .subspan(static_cast<std::size_t>(m * F), static_cast<std::size_t>(V * F)),
            V);
        const std::int64_t Vo = std::min((V + S - 1) / S, Wo);
        // The model's output is untrusted: it must cover the window's valid frames.
        if (static_cast<std::int64_t>(P.size()) < Vo * K) {
            throw SortformerError::inferenceFailedError(
                fmt::format("speaker_preds holds {} values, expected at least {}", P.size(), Vo * K));
        }
        // Exact, because m is a sum of hops and each hop is a multiple of S.
        const std::int64_t s = m / S;

        // map[k] is the matrix column for the window's slot k. It stays the identity for the first
        // window, which has nothing to be compared with, and when there is no overlap.
        std::vector<int> map(static_cast<std::size_t>(K));
        for (std::int64_t k = 0; k < K; ++k) {
            map[static_cast<std::size_t>(k)] = static_cast<int>(k);
        }
        if (windows > 0 && O >= 1) {
            // The comparison is limited to frames present on both sides. With 100 mel frames and
            // the sizes above, the second window has s = 6, T = 13 and Vo = 7, so L = min(7, 7, 4)
            // = 4.
            const std::int64_t L = std::min({T - s, Vo, Oc});
            if (L >= 1) {
                const auto values = static_cast<std::size_t>(L * K);
                globalOverlap.assign(global.begin() + static_cast<std::ptrdiff_t>(s * K),
                                     global.begin() + static_cast<std::ptrdiff_t>(s * K) +
                                         static_cast<std::ptrdiff_t>(values));
                windowOverlap.assign(P.begin(), P.begin() + static_cast<std::ptrdiff_t>(values));
                map = SortformerSpeakerStitcher::alignment(globalOverlap, windowOverlap, static_cast<int>(L),
                                                           static_cast<int>(K));
            }
        }
        for (std::int64_t i = 0; i < Vo && s + i < T; ++i) {
            const std::int64_t q = s + i;
            const bool first = !filled[static_cast<std::size_t>(q)];
            // A frame's first value is stored as it is, since averaging it with the initial zero
            // would halve it. Values 0.2, 0.6 and 0.8 from three windows leave 0.2, then 0.4, then
            // 0.6.
            for (std::int64_t k = 0; k < K; ++k) {
                float& slot = global[static_cast<std::size_t>(q * K + map[static_cast<std::size_t>(k)])];
                const float value = P[static_cast<std::size_t>(i * K + k)];
                // Each later window is averaged half and half into what is there.
                slot = first ? value : (slot + value) * 0.5f;
            }
            filled[static_cast<std::size_t>(q)] = true;
        }
        ++windows;
        // A window that is not full has reached the end of the features. With 100 mel frames, a
        // window of 80 and a hop of 48, the second window holds 52 frames and is the last.
        if (R < Wm) {
            break;
        }
        m += Hm;
        if (m >= N) {
            break;
        }
    }
    logger_.info(fmt::format("Offline diarization: {} window(s), {} frames", windows, T));
    return std::make_shared<DiarizerTimeline>(std::move(global), timelineConfig_, true);
}

} // namespace sonqua
