/*
 * Turns audio into speaker probabilities along two routes that meet in timedStep: processComplete
 * computes the mel features of a recording at once and slices them, while the streaming calls take
 * chunks from the front end through runChunks. Each step runs the model on the carried state and
 * then lets the updater produce the chunk's result, so chunks must go through in time order. Both
 * routes share that state: processComplete drops a stream in progress, and as it clears the state
 * only at its start, reset must come before a new stream.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Diarizer.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3FeatureLoader.h"

namespace sonqua {

namespace {

using DiarizerClock = std::chrono::steady_clock;

// The steady clock keeps durations unaffected by changes to the system time.
double elapsedSeconds(DiarizerClock::time_point since) {
    return std::chrono::duration<double>(DiarizerClock::now() - since).count();
}

constexpr std::int64_t diarizerSub = Nemotron3Config::subsamplingFactor;
constexpr std::int64_t diarizerSpeakers = Nemotron3Config::numSpeakers;

// Context lengths in encoder frames: the left one rounded to nearest, the right one rounded up.
std::int64_t leftContextFrames(std::int64_t leftOffsetMel) {
    // Adding half a frame before the division rounds to nearest: 11 mel frames give 1 encoder
    // frame, 12 give 2.
    return (leftOffsetMel + diarizerSub / 2) / diarizerSub;
}
std::int64_t rightContextFrames(std::int64_t rightOffsetMel) {
    // Any partly filled encoder frame counts as context: 8 mel frames give 1, 9 give 2, and 0
    // stays 0.
    return (rightOffsetMel + diarizerSub - 1) / diarizerSub;
}

// Returns its argument so that the check can sit in the initialiser list and throw before any
// member is built from a bad size. Zero is allowed for everything but the core length.
const Nemotron3Config& checkedGeometry(const Nemotron3Config& config) {
    if (config.chunkLen < 1 || config.chunkLeftContext < 0 || config.chunkRightContext < 0 ||
        config.fifoLen < 0 || config.spkcacheLen < 0) {
        throw Nemotron3Error::invalidState("the configuration has no core frames or a negative size");
    }
    return config;
}

} // namespace

// Members are built in their declaration order, which matters here: the updater reads the silence
// embedding from models_, so models_ must be declared before it.
Nemotron3Diarizer::Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models)
    : config_(checkedGeometry(config)), models_(std::move(models)),
      updater_(config_, models_.silenceEmbedding()), state_(config_), logger_("Nemotron3Diarizer"),
      frontend_(config_) {}

// The count of streamed frames is measured against the front end's mel frame count in runChunks,
// so the two must start over together.
void Nemotron3Diarizer::reset() {
    state_ = Nemotron3StreamingState(config_);
    frontend_.reset();
    streamFinished_ = false;
    streamedFrameCount_ = 0;
}

Nemotron3ChunkResult Nemotron3Diarizer::step(std::span<const float> chunkFeatures,
                                             std::int64_t chunkMelLength, std::int64_t leftOffsetMel,
                                             std::int64_t rightOffsetMel) {
    StepTimings ignored;
    return timedStep(chunkFeatures, chunkMelLength, leftOffsetMel, rightOffsetMel, ignored);
}

Nemotron3ChunkResult Nemotron3Diarizer::timedStep(std::span<const float> chunkFeatures,
                                                  std::int64_t chunkMelLength, std::int64_t leftOffsetMel,
                                                  std::int64_t rightOffsetMel, StepTimings& timings) {
    auto started = DiarizerClock::now();
    // A reference to the member, so that the output buffers are reused from call to call.
    Nemotron3Models::Output& output = inference_;
    if (config_.splitGraph) {
        models_.runSplit(chunkFeatures, chunkMelLength, state_, config_, output);
    } else {
        models_.run(chunkFeatures, chunkMelLength, state_, config_, output);
    }
    // The wall time of the whole model call; the three values after it are the ones the call
    // itself recorded in the output.
    timings.inference = elapsedSeconds(started);
    timings.inputPrep = output.inputPrepSeconds;
    timings.predict = output.predictSeconds;
    timings.readback = output.readbackSeconds;
    started = DiarizerClock::now();
    Nemotron3ChunkResult result = updater_.update(
        state_, output.chunkEmbeddings, output.chunkLength, output.predictions, output.highResPredictions,
        leftContextFrames(leftOffsetMel), rightContextFrames(rightOffsetMel));
    timings.stateUpdate = elapsedSeconds(started);
    return result;
}

// Collects one block of rows per chunk, from the model or as zeros for a masked chunk, and trims
// the total at the end. The profile is gathered locally and stored only on success.
Nemotron3Diarizer::CompleteResult
Nemotron3Diarizer::processComplete(std::span<const float> samples,
                                   const std::optional<std::vector<bool>>& speechMask) {
    reset();
    const auto started = DiarizerClock::now();
    PipelineProfile profile;
    // A spectrogram of its own: the streaming front end's keeps its buffers for the stream.
    AudioMelSpectrogram mel = makeNemotron3MelSpectrogram(AudioMelSpectrogram::defaultPreemph);
    const AudioMelSpectrogram::FlatResult features =
        mel.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    profile.melSeconds = elapsedSeconds(started);

    std::vector<float> output;
    // One row of 8 values per mel frame, so 1,000 mel frames reserve 8,000 floats.
    output.reserve(static_cast<std::size_t>(diarizerSpeakers * features.melLength));
    Nemotron3FeatureLoader loader(config_, features.mel, features.melLength, features.melLength);
    const std::int64_t coreMel = diarizerSub * config_.chunkLen;
    std::int64_t coreStart = 0;
    // One chunk's storage, reused for every chunk.
    Nemotron3FeatureChunk chunk;
    while (true) {
        auto phase = DiarizerClock::now();
        const bool more = loader.next(chunk);
        profile.chunkSliceSeconds += elapsedSeconds(phase);
        if (!more) {
            break;
        }
        // The core's position in the recording is counted here, in mel frames, because the mask is
        // indexed from the start of the recording. The last core may be short.
        const std::int64_t coreEnd = std::min(features.melLength, coreStart + coreMel);
        bool speech = true;
        if (speechMask) {
            // Frames past the end of a short mask count as silent: with 100 flags and a core of 72
            // to 143, only 72 to 99 are looked at. An empty mask therefore skips every chunk,
            // unlike no mask at all.
            const auto maskEnd = std::min(static_cast<std::int64_t>(speechMask->size()), coreEnd);
            speech = false;
            for (std::int64_t i = coreStart; i < maskEnd && !speech; ++i) {
                speech = (*speechMask)[static_cast<std::size_t>(i)];
            }
        }
        if (speech) {
            StepTimings timings;
            Nemotron3ChunkResult result =
                timedStep(chunk.features, chunk.length, chunk.leftOffset, chunk.rightOffset, timings);
            profile.inferenceSeconds += timings.inference;
            profile.inputPrepSeconds += timings.inputPrep;
            profile.predictSeconds += timings.predict;
            profile.readbackSeconds += timings.readback;
            profile.stateUpdateSeconds += timings.stateUpdate;
            phase = DiarizerClock::now();
            output.insert(output.end(), result.probabilities.begin(), result.probabilities.end());
            profile.outputAppendSeconds += elapsedSeconds(phase);
            ++profile.chunkCount;
        } else {
            // The frames the model would have given the chunk's core, all silent; the state stays.
            phase = DiarizerClock::now();
            const std::int64_t lc = leftContextFrames(chunk.leftOffset);
            const std::int64_t rc = rightContextFrames(chunk.rightOffset);
            // Core encoder frames, limited both by the chunk geometry and by the mel frames
            // present. For "low", 104 mel frames with a right offset of 32 give min(13 - 0 - 4, 13
            // - 0) = 9, hence 72 output frames or 576 zeros. Without these zeros all later
            // probabilities would move to earlier times.
            const std::int64_t v = std::max<std::int64_t>(
                0, std::min(config_.chunkEncFrames() - lc - rc,
                            std::max<std::int64_t>((chunk.length + diarizerSub - 1) / diarizerSub - lc, 0)));
            output.insert(output.end(),
                          static_cast<std::size_t>(Nemotron3Config::upsampleFactor * v * diarizerSpeakers),
                          0.0f);
            profile.outputAppendSeconds += elapsedSeconds(phase);
            ++profile.skippedChunks;
        }
        // The chunk's inputs and outputs are released here, with the chunk, so that peak memory stays flat
        // over hundreds of chunks (the model runtime keeps no per-call objects beyond them).
        coreStart = coreEnd;
    }

    // Chunks yield whole encoder frames, so the last one can run past the audio: 50 mel frames
    // round up to 7 encoder frames, or 56 output frames. The minimum cuts such a surplus.
    const std::int64_t frameCount =
        std::min(static_cast<std::int64_t>(output.size()) / diarizerSpeakers, features.numFrames);
    output.resize(static_cast<std::size_t>(frameCount * diarizerSpeakers));
    profile.totalSeconds = elapsedSeconds(started);
    lastProfile_ = profile;
    return {std::move(output), frameCount};
}

void Nemotron3Diarizer::appendAudio(std::span<const float> samples) {
    if (streamFinished_) {
        throw Nemotron3Error::invalidState("appendAudio called after finishStream");
    }
    frontend_.append(samples);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::processBufferedAudio() {
    return runChunks(false);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::finishStream() {
    if (streamFinished_) {
        return {};
    }
    // Set before the chunks run, so the stream counts as finished even if one of them throws; only
    // a reset opens it again.
    streamFinished_ = true;
    return runChunks(true);
}

std::vector<Nemotron3ChunkResult> Nemotron3Diarizer::runChunks(bool final) {
    std::vector<Nemotron3ChunkResult> results;
    while (std::optional<Nemotron3FeatureChunk> chunk = frontend_.nextChunk(final)) {
        Nemotron3ChunkResult result =
            step(chunk->features, chunk->length, chunk->leftOffset, chunk->rightOffset);
        // Mel frames not yet covered by results. With 100 computed and 72 reported, 28 remain, so
        // a final chunk of 32 frames is cut to 28 frames and 224 values.
        const std::int64_t unreported = frontend_.melFramesComputed - streamedFrameCount_;
        if (final && result.frameCount > unreported) {
            // Never report frames beyond the audio received.
            result.frameCount = std::max<std::int64_t>(unreported, 0);
            result.probabilities.resize(static_cast<std::size_t>(result.frameCount * diarizerSpeakers));
        }
        streamedFrameCount_ += result.frameCount;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<Nemotron3Segment> Nemotron3Diarizer::segments(std::span<const float> probabilities,
                                                          std::int64_t frameCount, int numSpeakers,
                                                          float threshold, float frameSeconds,
                                                          float minDuration) {
    std::vector<Nemotron3Segment> found;
    // Must come before the coverage check, which divides by the number of speakers.
    if (numSpeakers <= 0 || frameCount <= 0) {
        return found;
    }
    const auto speakers = static_cast<std::size_t>(numSpeakers);
    const auto frames = static_cast<std::size_t>(frameCount);
    // Dividing instead of multiplying frames by speakers keeps the check free of overflow.
    if (probabilities.size() / speakers < frames) {
        throw Nemotron3Error::invalidState(
            fmt::format("{} probabilities do not cover {} frames of {} speakers", probabilities.size(),
                        frameCount, numSpeakers));
    }
    for (std::size_t s = 0; s < speakers; ++s) {
        std::optional<std::size_t> runStart;
        // The extra pass at t == frames is always inactive and closes a run that reaches the last
        // frame; the bound is tested first, so nothing is read past the end.
        for (std::size_t t = 0; t <= frames; ++t) {
            const bool active = t < frames && probabilities[t * speakers + s] > threshold;
            if (active && !runStart) {
                runStart = t;
            } else if (!active && runStart) {
                // Single precision on purpose: 20 frames of 0.01 s fall just short of 0.2 s.
                const float duration = frameSeconds * static_cast<float>(t - *runStart);
                if (duration >= minDuration) {
                    // The end is exclusive: with 0.01 s frames, a run over frames 5 to 29 spans
                    // 0.05 s to 0.30 s.
                    found.push_back({static_cast<int>(s), frameSeconds * static_cast<float>(*runStart),
                                     frameSeconds * static_cast<float>(t)});
                }
                runStart.reset();
            }
        }
    }
    // Segments were found slot by slot, so a stable sort leaves equal starts in slot order.
    std::stable_sort(found.begin(), found.end(), [](const Nemotron3Segment& a, const Nemotron3Segment& b) {
        return a.startSeconds < b.startSeconds;
    });
    return found;
}

} // namespace sonqua
