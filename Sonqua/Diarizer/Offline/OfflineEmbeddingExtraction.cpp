/*
 * Turns a stream of segmentation chunks into one timed embedding per usable pair of window and
 * local speaker. run() pulls chunks, and addWindow() cuts the matching audio and queues it until
 * an FBank batch is full. processWindow() then builds a mask per speaker and computes or reuses an
 * embedding, and runPldaBatch() adds the rho vectors and moves the records to the results. Two
 * pairs of queues must stay aligned by index: FBank inputs with windows, and pending embeddings
 * with pending records. Partly filled batches are flushed at the end of the stream, FBank first
 * because it feeds the other.
 */
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtraction.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Offline/OfflineCancellation.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "Sonqua/Diarizer/Offline/OfflineProfileLog.h"

namespace sonqua {

namespace {

// A weight has to exceed this to count as active, both when overlap is detected and when a
// record's first and last frames are found.
constexpr float activeWeight = 0.001f;

double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Gives 0 for an empty count, so the log line never divides by zero.
double perItem(double total, std::int64_t count) {
    return count >= 1 ? total / static_cast<double>(count) : 0.0;
}

} // namespace

OfflineEmbeddingExtraction::OfflineEmbeddingExtraction(const OfflineEmbeddingExtractor& extractor,
                                                       RhoTransform rhoTransform)
    : extractor_(extractor), rhoTransform_(std::move(rhoTransform)) {
    if (!rhoTransform_) {
        // The default captures `this`, so it stays valid only while this object lives at the same
        // address.
        rhoTransform_ = [this](const std::vector<std::vector<float>>& embeddings, std::stop_token stop) {
            return extractor_.pldaTransform().transform(embeddings, std::move(stop));
        };
    }
}

std::vector<TimedEmbedding>
OfflineEmbeddingExtraction::run(const AudioSampleSource& audioSource,
                                platform::AsyncThrowingStream<SegmentationChunk>& stream,
                                std::stop_token stop) {
    // Kept as a plain pointer for addWindow(), so the source must stay alive until run() returns.
    source_ = &audioSource;
    stop_ = stop;
    const auto limit = extractor_.modelBatchLimit();
    const auto configured = static_cast<std::size_t>(std::max(1, extractor_.config().embedding.batchSize));
    // The smaller of the model's limit and the configured size, and at least 1: with a limit of
    // 32, a batchSize of 64 gives 32 and a batchSize of 0 gives 1. The FBank batch below does not
    // depend on batchSize.
    pldaBatch_ = std::max<std::size_t>(1, std::min(limit, configured));
    fbankBatch_ = std::min<std::size_t>(limit, OfflineEmbeddingExtractor::maxModelBatch);
    results_.reserve(8 * pldaBatch_);
    // One window-sized buffer, reused for every chunk.
    samples_.assign(
        static_cast<std::size_t>(std::max<std::int64_t>(0, extractor_.config().samplesPerWindow())), 0.0f);
    totalSamples_ = audioSource.sampleCount();
    fbankInputs_.reserve(fbankBatch_);
    batchWindows_.reserve(fbankBatch_);
    pendingEmbeddings_.reserve(pldaBatch_);
    pendingRecords_.reserve(pldaBatch_);

    warmUp();
    while (true) {
        std::optional<SegmentationChunk> chunk = stream.next(stop);
        // Checked before the chunk is looked at, so that a stopped run ends in an exception and is
        // not mistaken for a finished stream with partial results.
        throwIfOfflineStopped(stop);
        if (!chunk) {
            break;
        }
        addWindow(*chunk);
    }
    // The last batch is usually not full. This flush has to precede the PLDA one, because it can
    // add pending embeddings.
    if (!fbankInputs_.empty()) {
        runFbankBatch();
    }
    if (!pendingEmbeddings_.empty()) {
        runPldaBatch();
    }
    logDiagnostics();
    // A member is not moved implicitly on return, so without std::move the whole result would be
    // copied.
    return std::move(results_);
}

// Runs both models once on empty audio and all-zero weights and discards the output. It stays
// outside the timing counters, and a failure is logged without ending the run.
void OfflineEmbeddingExtraction::warmUp() {
    try {
        const auto features = extractor_.runFbankModel(extractor_.prepareFbankInput({}, 0));
        extractor_.runEmbeddingModel(
            features, extractor_.prepareWeightsInput(std::vector<float>(extractor_.weightFrameCount())));
    } catch (const std::exception& error) {
        extractor_.logger().debug(std::string("Embedding warmup skipped due to error: ") + error.what());
    }
}

void OfflineEmbeddingExtraction::addWindow(const SegmentationChunk& chunk) {
    const std::size_t frames = chunk.speakerWeights.size();
    if (frames == 0) {
        return;
    }
    const auto& segmentation = extractor_.config().segmentation;
    BatchWindow window;
    window.chunkIndex = chunk.chunkIndex;
    // Without a usable frame duration the window is divided evenly: 10 s over 500 frames gives
    // 0.02 s.
    window.frameDuration = chunk.frameDuration > 0
                               ? chunk.frameDuration
                               : segmentation.windowDurationSeconds / static_cast<double>(frames);
    // A NaN or infinite offset is replaced by the chunk index times the window length, for
    // instance 30 s for chunk 3 with 10 s windows. The clamp below relies on a finite value.
    window.offsetSeconds = std::isfinite(chunk.chunkOffsetSeconds)
                               ? chunk.chunkOffsetSeconds
                               : segmentation.windowDurationSeconds * static_cast<double>(chunk.chunkIndex);
    // Clamped as a double first: an offset far outside the recording must not overflow the conversion.
    const double first = std::round(window.offsetSeconds * static_cast<double>(segmentation.sampleRate));
    const auto start = static_cast<std::int64_t>(std::clamp(first, 0.0, static_cast<double>(totalSamples_)));
    const auto windowSamples = static_cast<std::int64_t>(samples_.size());
    // Cut at the end of the recording: with 100000 samples in total, a start of 80000 and a window
    // of 160000, 20000 real samples remain.
    const std::int64_t end = std::min(totalSamples_, start + windowSamples);
    // Nothing is left to read, for example when the offset lies at or past the end. Returning
    // before either queue is touched keeps them aligned.
    if (end <= start) {
        return;
    }
    // The buffer still holds the previous window, so it is zeroed to keep old audio out of a short
    // final window.
    std::fill(samples_.begin(), samples_.end(), 0.0f);
    source_->copySamples(samples_, start, windowSamples);
    // Passes the count of real samples along with the full-size buffer, so padding can be told
    // from audio.
    fbankInputs_.push_back(extractor_.prepareFbankInput(samples_, static_cast<std::size_t>(end - start)));
    ++windows_;
    window.speakerWeights = chunk.speakerWeights;
    batchWindows_.push_back(std::move(window));
    if (fbankInputs_.size() >= fbankBatch_) {
        runFbankBatch();
    }
}

void OfflineEmbeddingExtraction::runFbankBatch() {
    const auto began = Clock::now();
    const auto features = extractor_.runFbankBatch(fbankInputs_);
    fbankTime_ += Clock::now() - began;
    ++fbankBatches_;
    // Features are matched to windows by index below, so a differing count would attach audio to
    // the wrong masks.
    if (features.size() != batchWindows_.size()) {
        throw OfflineDiarizationError::processingFailed(
            fmt::format("FBANK batch produced mismatched output count ({} vs {})", features.size(),
                        batchWindows_.size()));
    }
    for (std::size_t i = 0; i < features.size(); ++i) {
        processWindow(batchWindows_[i], features[i]);
    }
    // Embeddings are therefore reused only between windows of the same FBank batch, and the batch
    // size influences which ones are recomputed.
    if (!std::holds_alternative<OfflineDiarizerConfig::NoSkip>(extractor_.config().embedding.skipStrategy)) {
        reuseCache_.clear();
    }
    fbankInputs_.clear();
    batchWindows_.clear();
}

// For each local speaker: pick a mask, fit it to the model's length, obtain an embedding and queue
// a record. A speaker without enough usable weight is counted as an empty mask and produces no
// record.
void OfflineEmbeddingExtraction::processWindow(const BatchWindow& window,
                                               const std::shared_ptr<platform::MultiArray>& features) {
    const std::size_t frames = window.speakerWeights.size();
    const std::size_t speakers = frames == 0 ? 0 : window.speakerWeights.front().size();
    if (frames == 0 || speakers == 0) {
        return;
    }
    const auto& settings = extractor_.config().embedding;
    // Null for the other strategies, which turns caching off for this window.
    const auto* similarity = std::get_if<OfflineDiarizerConfig::MaskSimilarity>(&settings.skipStrategy);
    const bool caches = similarity != nullptr;
    auto began = Clock::now();
    // The minimum duration in frames, rounded up and at least 1: 1.0 s at 0.016 s per frame is
    // 62.5, so 63.
    const float minActive =
        window.frameDuration > 0
            ? std::max(1.0f, static_cast<float>(
                                 std::ceil(settings.minSegmentDurationSeconds / window.frameDuration)))
            : 1.0f;
    // One column per local speaker; a row shorter than the first reads as zeros past its end.
    std::vector<std::vector<float>> columns(speakers, std::vector<float>(frames, 0.0f));
    std::vector<bool> overlapped(frames, false);
    for (std::size_t t = 0; t < frames; ++t) {
        const auto& row = window.speakerWeights[t];
        std::size_t active = 0;
        for (std::size_t s = 0; s < std::min(speakers, row.size()); ++s) {
            columns[s][t] = row[s];
            active += row[s] > activeWeight ? 1 : 0;
        }
        // Weights of 0.6, 0.4 and 0 give two active speakers, so the frame is marked when
        // excludeOverlap is set.
        overlapped[t] = settings.excludeOverlap && active >= 2;
    }
    // `began` is captured by reference, so the time is taken from the current speaker's start.
    const auto empty = [this, &began] {
        maskTime_ += Clock::now() - began;
        ++emptyMasks_;
    };

    for (std::size_t s = 0; s < speakers; ++s) {
        // The first speaker's time also covers building the columns above; later speakers start
        // afresh.
        if (s > 0) {
            began = Clock::now();
        }
        const std::vector<float>& raw = columns[s];
        const float rawSum = std::accumulate(raw.begin(), raw.end(), 0.0f);
        if (rawSum <= 0) {
            empty();
            continue;
        }
        std::vector<float> clean = raw;
        for (std::size_t t = 0; t < frames; ++t) {
            if (overlapped[t]) {
                clean[t] = 0;
            }
        }
        const float cleanSum = std::accumulate(clean.begin(), clean.end(), 0.0f);
        // The mask without overlap must weigh at least a fifth of the frame count: with 500
        // frames, a sum below 100 drops the speaker. This comes before the fallback, so the raw
        // mask does not rescue such a speaker.
        if (cleanSum < 0.2f * static_cast<float>(frames)) {
            empty();
            continue;
        }
        // Falls back to the mask with overlap when the clean one is shorter than the minimum. With
        // 500 frames and a minimum of 150, a clean sum of 120 passes the check above and then uses
        // the raw weights.
        const bool fallback = cleanSum < minActive;
        fallbackMasks_ += fallback ? 1 : 0;
        const std::vector<float>& chosen = fallback ? raw : clean;
        const float active = fallback ? rawSum : cleanSum;
        const auto prepared = Clock::now();
        maskTime_ += prepared - began;
        if (active <= 0) {
            ++emptyMasks_;
            continue;
        }
        // Only the model's input is resampled. The similarity check and the record keep the mask
        // at the segmentation's own frame count, which the frame indices and times depend on.
        const std::vector<float> modelWeights =
            frames == extractor_.weightFrameCount() ? chosen : coefficientsFor(frames).interpolate(chosen);
        const auto resampled = Clock::now();
        resampleTime_ += resampled - prepared;
        // Tested again because the model receives the resampled weights, and their sum can differ
        // from the original's.
        if (std::accumulate(modelWeights.begin(), modelWeights.end(), 0.0f) <= 0) {
            ++emptyMasks_;
            continue;
        }

        std::vector<float> embedding;
        // Keyed by local speaker index, so a mask is compared with one from the same column of an
        // earlier window.
        const auto cached = caches ? reuseCache_.find(s) : reuseCache_.end();
        // With caching off the iterator equals end(), so the short circuit also protects the null
        // `similarity`.
        if (cached != reuseCache_.end() && OfflineEmbeddingExtractor::maskCosineSimilarity(
                                               chosen, cached->second.mask) >= similarity->threshold) {
            embedding = cached->second.embedding;
            ++reused_;
        } else {
            embedding = extractor_.runEmbeddingModel(features, extractor_.prepareWeightsInput(modelWeights));
            embeddingTime_ += Clock::now() - resampled;
            if (caches) {
                // Written for computed embeddings only. A reuse leaves the entry alone, so later
                // masks are compared with the one the embedding was really made from.
                reuseCache_[s] = {chosen, embedding};
            }
        }

        TimedEmbedding record;
        record.chunkIndex = window.chunkIndex;
        record.speakerIndex = static_cast<std::int64_t>(s);
        const auto isActive = [](float weight) { return weight > activeWeight; };
        const auto firstActive = std::find_if(chosen.begin(), chosen.end(), isActive);
        // If no weight exceeds the threshold, the record keeps its default frame indices.
        if (firstActive != chosen.end()) {
            record.startFrame = firstActive - chosen.begin();
            // Turns a distance from the back into an inclusive index: with 6 frames active at 1 to
            // 3, the reverse search skips 2, giving 5 - 2 = 3.
            record.endFrame = static_cast<std::int64_t>(frames - 1) -
                              (std::find_if(chosen.rbegin(), chosen.rend(), isActive) - chosen.rbegin());
        }
        record.startTime =
            window.offsetSeconds + window.frameDuration * static_cast<double>(record.startFrame);
        // endFrame is inclusive, so one frame is added to reach its far edge: offset 10 s, 0.02 s
        // frames and endFrame 3 give 10.08 s.
        record.endTime =
            window.offsetSeconds + window.frameDuration * static_cast<double>(record.endFrame + 1);
        record.frameWeights = chosen;
        // Copied here because the original is moved into the PLDA queue below.
        record.embedding256 = embedding;
        ++validMasks_;
        activeSum_ += active;
        pendingEmbeddings_.push_back(std::move(embedding));
        pendingRecords_.push_back(std::move(record));
        // The batch can fill up in the middle of a window; the remaining speakers go into the next
        // one.
        if (pendingEmbeddings_.size() >= pldaBatch_) {
            runPldaBatch();
        }
    }
    // Counts all speaker columns, including those skipped as empty.
    evaluations_ += static_cast<std::int64_t>(speakers);
}

// Transforms the queued embeddings in one call and completes the records in queue order, so the
// results stay ordered by window and then by speaker.
void OfflineEmbeddingExtraction::runPldaBatch() {
    const auto began = Clock::now();
    std::vector<std::vector<double>> rho = rhoTransform_(pendingEmbeddings_, stop_);
    pldaTime_ += Clock::now() - began;
    ++pldaBatches_;
    transformed_ += static_cast<std::int64_t>(rho.size());
    // rho vectors are assigned by index, so a short or long answer must not get past this point.
    if (rho.size() != pendingRecords_.size()) {
        throw OfflineDiarizationError::processingFailed(fmt::format(
            "PldaRho batch size mismatch (expected {}, got {})", pendingRecords_.size(), rho.size()));
    }
    for (std::size_t i = 0; i < rho.size(); ++i) {
        pendingRecords_[i].rho128 = std::move(rho[i]);
        results_.push_back(std::move(pendingRecords_[i]));
    }
    pendingEmbeddings_.clear();
    pendingRecords_.clear();
}

// Coefficients depend on the frame count alone, as the target length is fixed, so they are built
// once per distinct count and then reused.
const WeightInterpolation::InterpolationCoefficients&
OfflineEmbeddingExtraction::coefficientsFor(std::size_t frames) {
    auto found = coefficients_.find(frames);
    if (found == coefficients_.end()) {
        found = coefficients_
                    .emplace(frames, WeightInterpolation::InterpolationCoefficients(
                                         frames, extractor_.weightFrameCount()))
                    .first;
    }
    return found->second;
}

void OfflineEmbeddingExtraction::logDiagnostics() const {
    const AppLogger& logger = extractor_.logger();
    if (validMasks_ < 1) {
        logger.debug("Embedding extractor produced no valid speaker masks");
    } else {
        // meanActiveFrames averages summed weights, not counted frames: 100 frames at 0.5
        // contribute 50.
        logger.debug(fmt::format("Embedding masks generated: {} (meanActiveFrames={:.2f}, fallbackMasks={}, "
                                 "emptyMasks={})",
                                 results_.size(), activeSum_ / static_cast<double>(validMasks_),
                                 fallbackMasks_, emptyMasks_));
    }
    if (windows_ < 1 && evaluations_ < 1 && transformed_ < 1) {
        return;
    }
    const double fbank = milliseconds(fbankTime_);
    const double mask = milliseconds(maskTime_);
    const double resample = milliseconds(resampleTime_);
    const double embedding = milliseconds(embeddingTime_);
    const double plda = milliseconds(pldaTime_);
    // The averages use different divisors: windows for FBank, speaker columns for mask preparation
    // and valid masks for the rest. Reused embeddings count as valid, which lowers the embedding
    // average.
    std::string line = fmt::format(
        "Embedding timings: fbankTotal={:.2f}ms (perWindow={:.3f}ms), maskPrepTotal={:.2f}ms "
        "(perEval={:.3f}ms), "
        "resampleTotal={:.2f}ms (perValid={:.3f}ms), embeddingTotal={:.2f}ms (perValid={:.3f}ms), "
        "pldaTotal={:.2f}ms (perValid={:.3f}ms), batches(fbank={}, plda={})",
        fbank, perItem(fbank, windows_), mask, perItem(mask, evaluations_), resample,
        perItem(resample, validMasks_), embedding, perItem(embedding, validMasks_), plda,
        perItem(plda, validMasks_), fbankBatches_, pldaBatches_);
    // "skipped" is the number of embeddings taken from the cache out of all valid masks, so 3
    // reuses in 10 masks print as 3/10.
    if (reused_ >= 1) {
        line += fmt::format(", skipped={}/{}", reused_, validMasks_);
    }
    logger.debug(line);
    emitOfflineProfileLog(line, logger.category());
}

} // namespace sonqua
