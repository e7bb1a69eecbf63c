/*
 * Runs chunked diarization: seconds are converted to a chunk size and step, and each chunk is
 * copied into a zero-padded buffer, segmented, embedded per local speaker and matched against the
 * speaker database. The matched ids and frame activities then become timed segments. The models
 * must be installed by initialize before a run. The speaker database is the state that links
 * chunks, so their order influences the identities. Stage times are summed along the way and
 * reported in debug mode only.
 */
#include "Sonqua/Diarizer/Chunked/DiarizerManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "Platform/Accelerate/VectorCopy.h"
#include "Platform/Concurrency/Clock.h"
#include "Sonqua/Diarizer/Chunked/AudioValidation.h"
#include "Sonqua/Shared/DiarizerError.h"

namespace sonqua {

namespace {

// Seconds between two readings of the system clock.
double chunkedSecondsBetween(platform::Clock::TimePoint start, platform::Clock::TimePoint end) {
    return std::chrono::duration<double>(end - start).count();
}

platform::Clock::TimePoint chunkedNow() {
    return platform::SystemClock::shared()->now();
}

// Whole seconds, halves away from zero, times the rate; none when the product leaves 64 bits.
std::optional<std::int64_t> chunkedSamples(float seconds, int sampleRate) {
    // 2.5 s rounds to 3 and gives 48000 samples at 16 kHz, while 0.4 s rounds to 0.
    const double whole = std::round(static_cast<double>(seconds));
    // 2^63 is exactly representable; anything from it on does not fit.
    if (!std::isfinite(whole) || std::fabs(whole) >= 9223372036854775808.0) {
        return std::nullopt;
    }
    std::int64_t samples = 0;
    // Whole seconds that fit 64 bits can still overflow once multiplied by the rate; the builtin
    // reports that instead of wrapping.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(whole), static_cast<std::int64_t>(sampleRate),
                               &samples)) {
        return std::nullopt;
    }
    return samples;
}

} // namespace

// With the default clustering threshold of 0.7 the database gets 0.84 as its speaker threshold and
// 0.56 as its embedding threshold. They are computed once, here.
DiarizerManager::DiarizerManager(DiarizerConfig config)
    : logger_("Diarizer"), config_(config),
      speakerManager_(config.clusteringThreshold * 1.2f, config.clusteringThreshold * 0.8f,
                      config.minSpeechDuration, config.minEmbeddingUpdateDuration) {}

std::shared_ptr<platform::Model> DiarizerManager::segmentationModel() const {
    return models_ ? models_->segmentationModel : nullptr;
}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    // Must come before the move below, which empties the argument. If building the extractor
    // throws, the earlier models and extractor stay in place.
    embeddingExtractor_ = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    // Dropping the models is enough to make isAvailable false and to have later runs refused,
    // although the extractor remains.
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) {
    return AudioValidation::validateEmbedding(embedding);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) {
    return AudioValidation::validateAudio(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager_.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) const {
    // Both are tested because they can differ: cleanup leaves the extractor without models, and
    // setEmbeddingExtractor can install or clear one independently.
    if (!embeddingExtractor_ || !models_) {
        throw DiarizerError::notInitialized();
    }
    const auto& outputs = models_->segmentationModel->modelDescription().outputDescriptionsByName;
    const auto segments = outputs.find("segments");
    // A 0 in a described shape marks a size that is not fixed, which gives no frame count either.
    if (segments == outputs.end() || !segments->second.multiArrayConstraint ||
        segments->second.multiArrayConstraint->shape.size() < 2 ||
        segments->second.multiArrayConstraint->shape[1] == 0) {
        throw DiarizerError::processingFailed(
            "Cannot determine segmentation frame count from model output shape");
    }
    // The second dimension of the output is taken as the frame count, and a 1 for each frame makes
    // the whole input count as speech.
    const std::vector<float> mask(segments->second.multiArrayConstraint->shape[1], 1.0f);
    // The fixed 10 sits where the chunked run passes minActiveFramesCount, so that setting has no
    // influence here.
    auto embeddings = embeddingExtractor_->getEmbeddings(samples, {mask}, 10.0f);
    if (embeddings.empty()) {
        throw DiarizerError::embeddingExtractionFailed();
    }
    return std::move(embeddings.front());
}

// Sizes are rounded separately and then subtracted. At 16 kHz, 10 s chunks with 2 s overlap give
// 160000 samples and a step of 128000.
DiarizerManager::ChunkGeometry DiarizerManager::chunkGeometry(int sampleRate) const {
    const auto chunkSize = chunkedSamples(config_.chunkDuration, sampleRate);
    const auto overlap = chunkedSamples(config_.chunkOverlap, sampleRate);
    std::int64_t step = 0;
    if (!chunkSize || !overlap || __builtin_sub_overflow(*chunkSize, *overlap, &step)) {
        throw DiarizerError::processingFailed(
            fmt::format("Chunk sizes of {} s with {} s overlap at {} Hz do not fit 64 bits",
                        config_.chunkDuration, config_.chunkOverlap, sampleRate));
    }
    // Also catches positive lengths below half a second, which round to 0.
    if (*chunkSize <= 0) {
        throw DiarizerError::processingFailed(
            fmt::format("Chunk length of {} s at {} Hz holds no samples", config_.chunkDuration, sampleRate));
    }
    // A zero step would never advance the chunk loop. A negative one passes: 10 s chunks with 12 s
    // overlap give -32000, and the caller then skips its loop.
    if (step == 0) {
        throw DiarizerError::processingFailed(
            fmt::format("Chunk overlap of {} s leaves no step within {} s chunks", config_.chunkOverlap,
                        config_.chunkDuration));
    }
    return {*chunkSize, step};
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples, int sampleRate,
                                                              double atTime,
                                                              std::function<void(double)> progress) {
    if (!models_) {
        throw DiarizerError::notInitialized();
    }
    // Computed before the loop, so unusable sizes throw before the speaker database is touched.
    const ChunkGeometry geometry = chunkGeometry(sampleRate);
    const auto chunkSize = static_cast<std::size_t>(geometry.chunkSize);
    // One buffer serves all chunks, which saves an allocation per chunk.
    std::vector<float> buffer(std::max<std::size_t>(chunkSize, 1), 0.0f);

    std::vector<TimedSpeakerSegment> segments;
    double segmentationSeconds = 0;
    double embeddingSeconds = 0;
    double clusteringSeconds = 0;
    const auto total = static_cast<std::int64_t>(samples.size());
    // A negative step (an overlap longer than the chunk) processes nothing.
    for (std::int64_t chunkStart = 0; geometry.step > 0 && chunkStart < total;) {
        const auto start = static_cast<std::size_t>(chunkStart);
        // The last chunk may be shorter. 25 s at 16 kHz are 400000 samples, cut at 0, 160000 and
        // 320000, with 80000 left for the third chunk.
        const auto chunk = samples.subspan(start, std::min(chunkSize, samples.size() - start));
        // Places the chunk on the caller's time line; the segment times are built on this offset.
        const double chunkOffset = atTime + static_cast<double>(chunkStart) / static_cast<double>(sampleRate);
        ChunkResult result = processChunkWithSpeakerTracking(chunk, chunkOffset, buffer, chunkSize);
        std::move(result.segments.begin(), result.segments.end(), std::back_inserter(segments));
        // Comparing the step with what remains avoids overflow in the addition and ends exactly at
        // the total. In the 25 s example the progress values are 0.4, 0.8 and 1.0.
        const std::int64_t next = geometry.step >= total - chunkStart ? total : chunkStart + geometry.step;
        if (progress) {
            progress(static_cast<double>(next) / static_cast<double>(total));
        }
        segmentationSeconds += result.segmentationSeconds;
        embeddingSeconds += result.embeddingSeconds;
        clusteringSeconds += result.clusteringSeconds;
        chunkStart = next;
    }
    // Reported again after the loop so that empty input, which has no chunk, also finishes with
    // 1.0.
    if (progress) {
        progress(1.0);
    }
    // Nothing runs after the chunks; the interval is kept for the timings' shape.
    const auto postProcessingStart = chunkedNow();
    const double postProcessingSeconds = chunkedSecondsBetween(postProcessingStart, chunkedNow());

    DiarizationResult result;
    result.segments = std::move(segments);
    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        // Includes speakers preloaded or kept from earlier runs, not just those heard in this one.
        for (const auto& [id, speaker] : speakerManager_.getAllSpeakers()) {
            database.emplace(id, speaker.currentEmbedding);
        }
        result.speakerDatabase = std::move(database);
        result.timings = PipelineTimings(models_->compilationDuration, 0, segmentationSeconds,
                                         embeddingSeconds, clusteringSeconds, postProcessingSeconds);
    }
    return result;
}

DiarizerManager::ChunkResult DiarizerManager::processChunkWithSpeakerTracking(std::span<const float> chunk,
                                                                              double chunkOffset,
                                                                              std::vector<float>& buffer,
                                                                              std::size_t chunkSize) {
    ChunkResult result;
    const auto started = chunkedNow();
    // Reallocates only on a size mismatch; otherwise the old contents stay until overwritten
    // below.
    if (buffer.size() != chunkSize) {
        buffer.assign(chunkSize, 0.0f);
    }
    const std::size_t copied = std::min(chunkSize, chunk.size());
    platform::copyFloats(chunk.data(), buffer.data(), copied);
    // The buffer still holds the previous chunk, so without this a short last chunk would be
    // followed by old audio.
    platform::clearFloats(buffer.data() + copied, chunkSize - copied);
    const std::span<const float> audio(buffer.data(), chunkSize);

    const SegmentActivity activity =
        segmentationProcessor_.getSegments(audio, *models_->segmentationModel, segmentationSamples).activity;
    const auto segmented = chunkedNow();
    result.segmentationSeconds = chunkedSecondsBetween(started, segmented);
    // Having models does not guarantee an extractor, since the setter accepts null.
    if (!embeddingExtractor_) {
        throw DiarizerError::notInitialized();
    }
    if (activity.frames == 0 || activity.speakers == 0) {
        throw DiarizerError::processingFailed("Segmentation result holds no frame");
    }

    // Frames where two or more speakers overlap are left out of every speaker's mask.
    const std::size_t speakers = activity.speakers;
    // Indexed by speaker and then frame, the reverse of the activity's order, because the
    // extractor takes one mask per speaker.
    std::vector<std::vector<float>> masks(speakers, std::vector<float>(activity.frames, 0.0f));
    std::vector<float> speakerActivity(speakers, 0.0f);
    for (std::size_t f = 0; f < activity.frames; ++f) {
        float frameActivity = 0;
        for (std::size_t s = 0; s < speakers; ++s) {
            frameActivity += activity.at(f, s);
            // Counted before the overlap test, so overlapped frames add to a speaker's activity
            // though they are absent from the mask. With activities 1, 1 and 0 the sum is 2: both
            // speakers gain a frame, and all three masks keep 0 there.
            speakerActivity[s] += activity.at(f, s);
        }
        if (frameActivity < 2.0f) {
            for (std::size_t s = 0; s < speakers; ++s) {
                masks[s][f] = activity.at(f, s);
            }
        }
    }
    const auto embeddings = embeddingExtractor_->getEmbeddings(audio, masks, config_.minActiveFramesCount);
    const auto embedded = chunkedNow();
    result.embeddingSeconds = chunkedSecondsBetween(segmented, embedded);

    // An empty id means not matched, and createTimedSegments emits nothing for it.
    std::vector<std::string> speakerIds(speakers);
    for (std::size_t s = 0; s < speakers; ++s) {
        // The activity must exceed the minimum, so exactly 10 frames at the default setting is not
        // enough. The index test comes before the access, in case fewer embeddings than speakers
        // came back.
        if (speakerActivity[s] > config_.minActiveFramesCount && s < embeddings.size() &&
            AudioValidation::validateEmbedding(embeddings[s])) {
            // An activity of 100 frames stands for 1.6875 s of speech.
            const auto speechSeconds = speakerActivity[s] * static_cast<float>(frameSeconds);
            // Runs in local speaker order against the shared database; a null result leaves the id
            // empty.
            if (const auto speaker = speakerManager_.assignSpeaker(embeddings[s], speechSeconds)) {
                speakerIds[s] = speaker->id();
            }
        }
    }
    result.clusteringSeconds = chunkedSecondsBetween(embedded, chunkedNow());
    // Called after the last clock reading, so building segments is not part of the clustering
    // time.
    result.segments = createTimedSegments(activity, speakerActivity, speakerIds, embeddings, chunkOffset);
    return result;
}

std::vector<TimedSpeakerSegment> DiarizerManager::createTimedSegments(
    const SegmentActivity& activity, const std::vector<float>& speakerActivity,
    const std::vector<std::string>& speakerIds, const std::vector<std::vector<float>>& embeddings,
    double chunkOffset) const {
    std::vector<TimedSpeakerSegment> segments;
    // Turns one run of frames, end exclusive, into a segment, or drops it when the speaker has no
    // id or the run is too short.
    const auto emit = [&](std::size_t s, std::size_t first, std::size_t end) {
        if (s >= speakerIds.size() || s >= embeddings.size() || speakerIds[s].empty()) {
            return;
        }
        const double start = chunkOffset + frameSeconds * static_cast<double>(first);
        const double stop = chunkOffset + frameSeconds * static_cast<double>(end);
        // With the default minimum of 1 s, 60 frames (1.0125 s) pass and 59 (about 0.996 s) do
        // not.
        if (static_cast<float>(stop - start) < config_.minSpeechDuration) {
            return;
        }
        const auto& embedding = embeddings[s];
        // The magnitude scales the quality up to a cap: a norm of 5 contributes 0.5, and 10 or
        // more contributes 1. The other factor divides the speaker's activity in the whole chunk
        // by the length of this run.
        const float norm =
            std::sqrt(std::inner_product(embedding.begin(), embedding.end(), embedding.begin(), 0.0f));
        // fmin ignores a NaN operand.
        const float quality =
            (speakerActivity[s] / static_cast<float>(end - first)) * std::fmin(norm / 10.0f, 1.0f);
        segments.emplace_back(speakerIds[s], embedding, static_cast<float>(start), static_cast<float>(stop),
                              quality);
    };
    for (std::size_t s = 0; s < activity.speakers; ++s) {
        // Exactly the minimum gets past this test, but such a speaker was not matched above, so
        // emit drops its runs.
        if (speakerActivity[s] < config_.minActiveFramesCount) {
            continue;
        }
        bool inSegment = false;
        std::size_t segmentStart = 0;
        for (std::size_t f = 0; f < activity.frames; ++f) {
            bool othersLoud = false;
            for (std::size_t other = 0; other < activity.speakers; ++other) {
                othersLoud = othersLoud || (other != s && activity.at(f, other) > 0.3f);
            }
            // Speech beside another active speaker is accepted at a lower level. A value of 0.2
            // counts while someone else is above 0.3 and not otherwise, so a run can also end
            // because the other speaker stops.
            const float threshold = othersLoud ? 0.15f : 0.3f;
            const float value = activity.at(f, s);
            if (value > threshold && !inSegment) {
                inSegment = true;
                segmentStart = f;
            } else if (value <= threshold && inSegment) {
                inSegment = false;
                // The current frame is already silent and serves as the exclusive end, so a run
                // holds at least one frame.
                emit(s, segmentStart, f);
            }
        }
        // Closes a run still open at the chunk's end. Speech that continues into the next chunk
        // starts a new segment there.
        if (inSegment) {
            emit(s, segmentStart, activity.frames);
        }
    }
    // Segments were gathered speaker by speaker, so they need ordering by time; the stable sort
    // keeps equal starts in local speaker order.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.startTimeSeconds < b.startTimeSeconds; });
    return segments;
}

} // namespace sonqua
