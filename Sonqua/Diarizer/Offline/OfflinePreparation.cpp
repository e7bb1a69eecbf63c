/*
 * Runs segmentation and embedding extraction side by side and gathers their results and timings
 * into one value. The segmentation worker yields each finished window into a stream that the
 * embedding worker consumes. A failure in either worker is recorded, ends the stream and requests
 * a stop for both. The calling thread blocks until both workers have been joined, and only then
 * looks at the error or the results.
 */
#include "Sonqua/Diarizer/Offline/OfflinePreparation.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineElapsed.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "Sonqua/Diarizer/Offline/OfflineSegmentationProcessor.h"
#include "Sonqua/Diarizer/Offline/PLDATransform.h"

namespace sonqua {

namespace {

using Clock = std::chrono::steady_clock;

// The first error either worker reports; later ones (the other worker's cancellation) are dropped.
class FirstError {
public:
    // Called from both worker threads, hence the lock; a null pointer means that nothing has been
    // recorded yet.
    void record(std::exception_ptr error) {
        std::lock_guard guard(mutex_);
        if (!error_) {
            error_ = std::move(error);
        }
    }
    std::exception_ptr get() const {
        std::lock_guard guard(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    std::exception_ptr error_;
};

} // namespace

OfflinePreparation::OfflinePreparation(OfflineDiarizerConfig config,
                                       std::shared_ptr<const OfflineDiarizerModels> models, AppLogger logger)
    : config_(std::move(config)), models_(std::move(models)), logger_(std::move(logger)) {}

PreparedDiarization OfflinePreparation::run(std::shared_ptr<AudioSampleSource> audioSource,
                                            double audioLoadingSeconds,
                                            const ProgressCallback& progressCallback,
                                            std::stop_token stop) const {
    const auto started = Clock::now();
    const std::int64_t step = config_.samplesPerStep();
    const std::int64_t sampleCount = audioSource->sampleCount();
    // Rounds the division up: 25 samples with a step of 10 give 2 + 1 = 3 windows, and empty audio
    // still counts as 1. The step must not be zero. The result serves only as the total passed to
    // the progress callback, so the workers do not depend on it.
    const std::int64_t totalChunks =
        std::max<std::int64_t>(1, sampleCount / step + (sampleCount % step > 0 ? 1 : 0));
    auto channel = platform::AsyncThrowingStream<SegmentationChunk>::makeStream();
    auto& stream = channel.first;
    const auto& continuation = channel.second;

    // A separate stop source lets a failing worker stop its partner, which the caller's token
    // could not do because a token can only observe a request.
    std::stop_source workers;
    // Runs at once if the caller has already requested a stop. It is declared after the source it
    // refers to, so it is unregistered before that source is destroyed.
    const std::stop_callback forwardStop(stop, [&workers] { workers.request_stop(); });
    FirstError firstError;
    // The order matters: recording comes first, so that an error the partner raises because the
    // stream ended or a stop was requested cannot take the place of the real cause.
    const auto fail = [&](std::exception_ptr error) {
        firstError.record(error);
        continuation.finish(error);
        workers.request_stop();
    };
    // These four results need no lock: each is written by one worker only and read after the
    // joins, which make the writes visible to this thread.
    std::optional<SegmentationOutput> segmentation;
    double segmentationSeconds = 0;
    std::optional<std::vector<TimedEmbedding>> embeddings;
    double embeddingSeconds = 0;

    std::thread segmentationWorker([&] {
        try {
            const auto began = Clock::now();
            // Runs for each window during segmentation. The index starts at zero, so adding 1
            // gives the number of windows done.
            const SegmentationChunkHandler handler = [&](const SegmentationChunk& chunk) {
                if (progressCallback) {
                    progressCallback(chunk.chunkIndex + 1, totalChunks);
                }
                // The yield reports termination once the stream has been finished, for example by
                // a failed embedding worker; segmentation is then told to stop instead of
                // computing windows nobody will read.
                const auto yielded = continuation.yield(chunk);
                return std::holds_alternative<platform::YieldTerminated>(yielded)
                           ? SegmentationChunkContinuation::stop
                           : SegmentationChunkContinuation::proceed;
            };
            SegmentationOutput output = OfflineSegmentationProcessor().process(
                *audioSource, *models_->segmentationModel, config_, handler, workers.get_token());
            segmentationSeconds = offlineSecondsSince(began);
            segmentation = std::move(output);
            // Ends the stream normally, which tells the embedding worker that no more windows will
            // come. Without it that worker would keep waiting and its join below would not return.
            continuation.finish();
        } catch (...) {
            // An exception leaving a thread's function would terminate the process, so both
            // workers pass whatever they catch to the calling thread through fail.
            fail(std::current_exception());
        }
    });
    std::thread embeddingWorker([&] {
        try {
            // Built inside the try block so that a failure while setting up the extractor or its
            // transform is reported like any other. The timer starts afterwards and leaves this
            // setup out.
            const OfflineEmbeddingExtractor extractor(models_->fbankModel, models_->embeddingModel,
                                                      PLDATransform(models_->pldaRhoModel, models_->pldaPsi),
                                                      config_);
            const auto began = Clock::now();
            std::vector<TimedEmbedding> result =
                extractor.extractEmbeddings(*audioSource, stream, workers.get_token());
            // Includes time spent waiting for windows. As the two workers overlap, their seconds
            // can add up to more than the wall time reported at the end.
            embeddingSeconds = offlineSecondsSince(began);
            embeddings = std::move(result);
        } catch (...) {
            fail(std::current_exception());
        }
    });
    // Both joins must come before anything that can throw or return, because the workers hold
    // references to this function's locals.
    segmentationWorker.join();
    embeddingWorker.join();

    if (const auto error = firstError.get()) {
        std::rethrow_exception(error);
    }
    // Guards the dereferences below, so that a missing result becomes an error instead of
    // undefined behaviour.
    if (!segmentation || !embeddings) {
        throw OfflineDiarizationError::processingFailed(
            "Offline preparation workers ended without complete results");
    }
    logger_.debug("Segmentation completed in " + platform::decimalText(segmentationSeconds) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(embeddings->size()) + " vectors in " +
                  platform::decimalText(embeddingSeconds) + "s (async)");

    PreparedDiarization prepared;
    // Moved only now, since both workers read through this pointer while they ran.
    prepared.audioSource = std::move(audioSource);
    prepared.segmentation = std::move(*segmentation);
    prepared.timedEmbeddings = std::move(*embeddings);
    prepared.audioLoadingSeconds = audioLoadingSeconds;
    prepared.segmentationSeconds = segmentationSeconds;
    prepared.embeddingExtractionSeconds = embeddingSeconds;
    prepared.prepareWallSeconds = offlineSecondsSince(started);
    return prepared;
}

} // namespace sonqua
