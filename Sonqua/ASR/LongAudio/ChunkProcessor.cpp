/*
 * Decodes a long recording as a series of windows and turns the joined tokens into one result.
 * process plans the windows, reads their samples on the calling thread and decodes them in a task
 * group, with at most one window per worker at a time. Results are filed by window number, joined
 * in that order, made monotonic in time and, if the manager asks for it, repaired where gaps
 * remain. Some configurations hand the whole job to DualDecodeArbitration instead. The remaining
 * methods compute window geometry in samples, decode a single chunk, or forward to planner, merger
 * and repair objects built for each call.
 */
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <fmt/format.h>
#include <stdexcept>
#include <utility>

#include "Platform/Concurrency/TaskGroup.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Sonqua/ASR/LongAudio/DualDecodeArbitration.h"
#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/ASR/LongAudio/SeamGapRepairer.h"
#include "Sonqua/ASR/LongAudio/SeamJoiner.h"
#include "Sonqua/ASR/LongAudio/WindowInference.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace {

// The calling manager first, then clones sharing its loaded models; nothing when a clone cannot
// be made (no models loaded).
std::optional<std::vector<const AsrManager*>> makeWorkerPool(const AsrManager& manager, std::int64_t count,
                                                             std::vector<std::unique_ptr<AsrManager>>& clones,
                                                             const AppLogger& logger) {
    // A count below one yields no pool at all, and the caller chooses the fallback.
    if (count < 1) {
        return std::nullopt;
    }
    std::vector<const AsrManager*> pool{&manager};
    if (count == 1) {
        return pool;
    }
    // The pool holds plain pointers while `clones` owns the objects, so the caller must keep
    // `clones` alive as long as it uses the pool. The pool is all or nothing: one failed clone
    // discards those already made.
    while (static_cast<std::int64_t>(pool.size()) < count) {
        std::unique_ptr<AsrManager> clone = manager.makeWorkerClone();
        if (!clone) {
            clones.clear();
            return std::nullopt;
        }
        // The pointer is taken before the move; moving a unique_ptr leaves the object where it is,
        // so the pool's entry stays valid.
        pool.push_back(clone.get());
        clones.push_back(std::move(clone));
    }
    logger.debug(fmt::format("ChunkProcessor using worker pool of size {}", pool.size()));
    return pool;
}

// The longest window of a front end whose passes take their own length. A pass's peak memory grows with
// its length (1.44 times the graphs at 25 s); 21 s keeps it within 1.5 times and takes up to 36 s of
// speech in two windows.
constexpr std::int64_t longestDynamicWindowSamples = 21 * 16000;

// Empty text counts as blank too, since all_of holds for no scalars.
bool isBlank(std::string_view text) {
    const auto scalars = platform::codePoints(text);
    return std::all_of(scalars.begin(), scalars.end(),
                       [](char32_t scalar) { return platform::isWhitespace(scalar); });
}

void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }
}

// Turns a misalignment into an exception, so a window with inconsistent arrays fails the decode
// instead of passing on tokens with wrong times.
std::vector<DecodedToken> alignedTokens(const AsrManager::InferenceResult& result) {
    auto tokens = WindowInference::tokens(result);
    if (!tokens) {
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    }
    return std::move(*tokens);
}

} // namespace

ChunkProcessor::ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource, double overlapSeconds,
                               std::int64_t melContextSamples, std::int64_t noMelWarmupPrefixFrames)
    : sampleSource_(std::move(sampleSource)), logger_("ChunkProcessor"), overlapSeconds_(overlapSeconds),
      melContextSamples_(melContextSamples), noMelWarmupPrefixFrames_(noMelWarmupPrefixFrames) {
    // Tests the member, because the parameter has been moved from by now. The check must also
    // precede the sampleCount() call at the end.
    if (!sampleSource_) {
        throw std::invalid_argument("ChunkProcessor needs a sample source");
    }
    // The stride converts the overlap to whole samples; refuse what cannot convert.
    const double overlapSamples = overlapSeconds * static_cast<double>(ASRConstants::sampleRate);
    // The bounds differ because -2^63 fits in a signed 64-bit integer and 2^63 does not. NaN and
    // infinities are caught first; converting any of these to an integer would be undefined
    // behaviour.
    if (!std::isfinite(overlapSamples) || overlapSamples >= 0x1p63 || overlapSamples < -0x1p63) {
        throw std::invalid_argument("ChunkProcessor overlap is out of range");
    }
    // The length is read once, and all later planning and clamping in this class uses this value.
    totalSamples_ = sampleSource_->sampleCount();
}

ChunkProcessor::ChunkLayout ChunkProcessor::chunkLayout(bool melChunkContext,
                                                        std::optional<AsrModelVersion> modelVersion,
                                                        std::int64_t windowSamples) const {
    // Only a model that receives mel context gives up part of its window for it.
    const std::int64_t context = melChunkContext ? melContextSamples_ : 0;
    // Context and one mel hop come off the window before it is rounded down to whole frames. With
    // a window of 240000 samples, a context of 1280, a hop of 160 and frames of 1280, 238560
    // remain and the chunk is 238080, or 186 frames. The floor of one frame keeps a tiny window
    // from giving an empty chunk.
    std::int64_t raw = windowSamples - context - ASRConstants::melHopSize;
    if (raw <= frameSamples) {
        raw = frameSamples;
    }
    const std::int64_t chunk = floorToFrame(raw);
    const bool v3Family = modelVersion && modelVersion->isV3Family();
    // Warm-up frames are for v3-family models that run without mel context; in other cases the
    // prefix is zero.
    const std::int64_t warmup = !melChunkContext && v3Family ? noMelWarmupPrefixFrames_ * frameSamples : 0;
    return {chunk, strideSamples(chunk), context, warmup};
}

// The distance between chunk starts. A chunk of 238080 samples and an overlap of 2 s at 16 kHz,
// 32000 samples or 25 frames of 1280, give a stride of 206080. The overlap is capped at half the
// chunk, so a large setting cannot consume the stride, and the result is at least one frame.
std::int64_t ChunkProcessor::strideSamples(std::int64_t chunkSamples) const {
    const auto overlap =
        static_cast<std::int64_t>(overlapSeconds_ * static_cast<double>(ASRConstants::sampleRate));
    const std::int64_t used = floorToFrame(std::min(chunkSamples / 2, overlap));
    std::int64_t stride = chunkSamples - used;
    if (stride <= frameSamples) {
        stride = frameSamples;
    }
    return floorToFrame(stride);
}

// There is a start at 0 even for an empty recording. With 500000 samples and a stride of 206080,
// the starts are 0, 206080 and 412160.
std::vector<ChunkStartDecision> ChunkProcessor::regularChunkStarts(std::int64_t strideSamples) const {
    std::vector<ChunkStartDecision> starts{{0, false}};
    // A stride below one sample would never advance.
    const std::int64_t step = std::max<std::int64_t>(strideSamples, 1);
    for (std::int64_t start = step; start < totalSamples_; start += step) {
        starts.push_back({start, false});
    }
    return starts;
}

std::vector<ChunkStartDecision> ChunkProcessor::silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                                          std::int64_t strideSamples,
                                                                          bool canUseWarmupPrefix) const {
    // Reader and planner live only for this call, so the planning methods keep no state between
    // calls.
    const ClampedSampleReader reader = samples();
    return ChunkStartPlanner(reader).silenceAlignedChunkStarts(chunkSamples, strideSamples,
                                                               canUseWarmupPrefix);
}

std::vector<PlannedWindow> ChunkProcessor::plannedWindows(std::int64_t windowSamples, std::int64_t speechEnd,
                                                          bool padded) const {
    const ClampedSampleReader reader = samples();
    return SeamPlanner(reader).plan(windowSamples, speechEnd, padded);
}

std::int64_t ChunkProcessor::speechEndSamples() const {
    const ClampedSampleReader reader = samples();
    return ChunkStartPlanner(reader).speechEndSamples();
}

// Widens the prefix of a window that reaches the end of the recording, so that earlier audio fills
// the space its own speech leaves free. With a chunk of 238080, a start of 412160 and speech
// ending with the recording at 500000, 87840 samples remain; 150240 are free, which is 149760 in
// whole frames of 1280. The result is never below the given prefix.
std::int64_t ChunkProcessor::lastWindowPrefix(std::int64_t start, std::int64_t chunkSamples,
                                              std::int64_t prefix, std::int64_t speechEndSamples) const {
    const std::int64_t own = std::max(chunkSamples - prefix, frameSamples);
    const std::int64_t remaining = std::min(totalSamples_, speechEndSamples) - start;
    // Windows that end earlier, the window at the very start and windows with no speech left keep
    // their prefix unchanged.
    if (start + own < totalSamples_ || start < 1 || remaining < 1) {
        return prefix;
    }
    const std::int64_t extension = floorToFrame(chunkSamples - remaining);
    // Capping the extension at the frame-aligned start keeps the read from reaching before the
    // recording.
    return extension >= 1 ? std::max(prefix, std::min(extension, floorToFrame(start))) : prefix;
}

std::vector<float> ChunkProcessor::readSamples(std::int64_t begin, std::int64_t end) const {
    return samples().read(begin, end);
}

std::vector<DecodedToken> ChunkProcessor::mergeChunks(const std::vector<DecodedToken>& left,
                                                      const std::vector<DecodedToken>& right,
                                                      const std::optional<TokenIdSet>& spliceSafeTokenIds,
                                                      const std::optional<CaseVariantMap>& caseVariantIds,
                                                      std::optional<std::int64_t> rightOwnStart) const {
    // The overlap is the only setting the merger takes from this object, so each merge depends on
    // nothing but it and the arguments.
    return ChunkMerger(overlapSeconds_)
        .mergeChunks(left, right, spliceSafeTokenIds, caseVariantIds, rightOwnStart);
}

std::vector<DecodedToken> ChunkProcessor::collapseSeamWordDuplicates(const std::vector<DecodedToken>& tokens,
                                                                     const Vocabulary& vocabulary) const {
    return ChunkMerger(overlapSeconds_).collapseSeamWordDuplicates(tokens, vocabulary);
}

std::optional<ChunkProcessor::TokenIdSet> ChunkProcessor::spliceSafeTokenIds(const Vocabulary& vocabulary) {
    return ChunkMerger::spliceSafeTokenIds(vocabulary);
}

std::optional<ChunkProcessor::CaseVariantMap>
ChunkProcessor::caseVariantCanonicalIds(const Vocabulary& vocabulary) {
    return ChunkMerger::caseVariantCanonicalIds(vocabulary);
}

std::vector<DecodedToken> ChunkProcessor::enforceMonotonicTimestamps(std::vector<DecodedToken> tokens) {
    return ChunkMerger::enforceMonotonicTimestamps(std::move(tokens));
}

bool ChunkProcessor::isSpliceSafePiece(std::string_view piece) {
    return ChunkMerger::isSpliceSafePiece(piece);
}

// process asks for this threshold only when it is about to repair gaps, and passes it straight to
// repairSeamGaps.
float ChunkProcessor::adaptiveSpeechRmsThreshold() const {
    const ClampedSampleReader reader = samples();
    return SeamGapRepairer(reader, logger_).adaptiveSpeechRmsThreshold();
}

double ChunkProcessor::speechLikeSeconds(std::int64_t from, std::int64_t to, float threshold) const {
    const ClampedSampleReader reader = samples();
    return SeamGapRepairer(reader, logger_).speechLikeSeconds(from, to, threshold);
}

// Takes the tokens by value and returns the repaired list; a caller that moves its list in must
// use the return value afterwards.
std::vector<DecodedToken>
ChunkProcessor::repairSeamGaps(std::vector<DecodedToken> tokens, const AsrManager& worker, int decoderLayers,
                               std::int64_t maxModelSamples, double minGapSeconds, float speechRmsThreshold,
                               const std::optional<TokenIdSet>& spliceSafeTokenIds,
                               const Vocabulary& vocabulary, std::optional<Language> language,
                               std::stop_token stop) const {
    const ClampedSampleReader reader = samples();
    return SeamGapRepairer(reader, logger_)
        .repairSeamGaps(std::move(tokens), worker, decoderLayers, maxModelSamples, minGapSeconds,
                        speechRmsThreshold, spliceSafeTokenIds, vocabulary, language, std::move(stop));
}

ASRResult ChunkProcessor::process(const AsrManager& manager, platform::Clock::TimePoint startTime,
                                  const ProgressHandler& progressHandler, std::optional<Language> language,
                                  std::stop_token stop, const platform::Clock& clock) const {
    const std::int64_t total = totalSamples_;
    // Declared before the pool and the task group, so the clones outlive the tasks that decode
    // with them.
    std::vector<std::unique_ptr<AsrManager>> clones;
    // If the pool cannot be built, the calling manager becomes the only worker and windows are
    // decoded one at a time.
    const std::vector<const AsrManager*> pool =
        makeWorkerPool(manager, std::max<std::int64_t>(manager.parallelChunkConcurrency(), 1), clones,
                       logger_)
            .value_or(std::vector<const AsrManager*>{&manager});

    const int decoderLayers = manager.decoderLayerCount();
    const bool padsToWindow = manager.padsToWindow();
    const bool melChunkContext = manager.melChunkContext();
    // A recording one pass takes whole is decoded in one window that reaches past its end.
    const bool wholeInOnePass = !padsToWindow && total <= manager.singlePassSamples();
    // The extra terms undo what chunkLayout takes off, so that the chunk still covers the whole
    // recording. For 100000 samples with a context of 1280, a hop of 160 and frames of 1280 the
    // limit is 102720; with mel context in use, 101280 are left and round down to 101120, still
    // above 100000.
    const std::int64_t modelLimitSamples =
        wholeInOnePass ? total + melContextSamples_ + ASRConstants::melHopSize + frameSamples
                       : manager.windowSamples();
    const std::optional<AsrModelVersion> version = manager.modelVersion();
    const bool v3Family = version && version->isV3Family();
    // The other route replaces everything below, planning and joining included. A recording that
    // fits in one pass does not take it.
    if (!wholeInOnePass && manager.dualDecodeArbitration() && !melChunkContext && v3Family) {
        return DualDecodeArbitration::processWithDualDecodeArbitration(
            *this, manager, pool, decoderLayers, modelLimitSamples, startTime, progressHandler, language,
            stop, clock);
    }

    // Windows of the model's length whose seams lie where the speaker pauses; nothing after the speech
    // ends is decoded.
    const ChunkLayout layout = chunkLayout(melChunkContext, version, modelLimitSamples);
    // Only these models have trailing silence cut off; for others, and when the version is
    // unknown, the speech is taken to end with the recording.
    const bool trimming = version && (v3Family || *version == AsrModelVersion::tdtJa);
    const std::int64_t speechEnd = trimming ? speechEndSamples() : total;
    // Where a pass costs its own length, a recording a few seconds over what one window takes goes in two
    // longer windows rather than three: each seam decodes its surroundings twice.
    const std::int64_t planWindow =
        padsToWindow ? layout.chunkSamples
                     : SeamPlanner::twoWindowsSamples(
                           layout.chunkSamples,
                           chunkLayout(melChunkContext, version, longestDynamicWindowSamples).chunkSamples,
                           speechEnd);
    const std::vector<PlannedWindow> plan = plannedWindows(planWindow, speechEnd, padsToWindow);

    // Window results by window number, whatever order the windows finish in.
    std::vector<std::optional<std::vector<DecodedToken>>> results(plan.size());
    // Each slot number is either in this queue or held by one running task, so no worker decodes
    // two windows at once.
    std::deque<std::int64_t> freeSlots;
    for (std::size_t slot = 0; slot < pool.size(); ++slot) {
        freeSlots.push_back(static_cast<std::int64_t>(slot));
    }
    std::int64_t inFlight = 0;
    {
        platform::TaskGroup<TaskResult> group;
        // Declared after the group, so it is gone before the group cancels and joins its children.
        std::stop_callback cancelWindows(stop, [&group] { group.cancelAll(); });
        // Waits for whichever window finishes next, files its tokens under the window's number and
        // gives its worker slot back. With nothing in flight it returns at once.
        const auto collectNextResult = [&] {
            if (inFlight == 0) {
                return;
            }
            std::optional<TaskResult> finished = group.next();
            if (!finished) {
                return;
            }
            results[static_cast<std::size_t>(finished->index)] = std::move(finished->tokens);
            freeSlots.push_back(finished->workerIndex);
            --inFlight;
        };

        for (std::size_t window = 0; window < plan.size(); ++window) {
            // Checked before the samples are read, so a cancelled run does not load another
            // window.
            throwIfCancelled(stop);
            const PlannedWindow& planned = plan[window];
            const bool last = window + 1 == plan.size();
            WindowTask task;
            task.decoderLayers = decoderLayers;
            task.samples = readSamples(planned.readStart, planned.readEnd);
            // The window carries no separate context, and its start is the first sample read, so
            // decodeWindow derives a frame offset that places its tokens on the recording's time
            // line.
            task.contextSamples = 0;
            task.chunkStart = planned.readStart;
            // The window that covers the rest of the speech ends the recording for the decoder, which then
            // flushes what it holds.
            task.isLastChunk = last;
            task.maxModelSamples = modelLimitSamples;
            task.language = language;
            task.index = static_cast<std::int64_t>(window);

            // With all workers busy, one result must come in before a slot is free. This window's
            // samples are already read, so besides the running tasks one more window of audio is
            // held in memory.
            if (freeSlots.empty()) {
                collectNextResult();
            }
            task.workerIndex = freeSlots.front();
            freeSlots.pop_front();
            // The worker is looked up before the task moves into the lambda, since workerIndex is
            // read from it.
            const AsrManager* worker = pool[static_cast<std::size_t>(task.workerIndex)];
            // The lambda is mutable so that it can move the samples on instead of copying them.
            group.addTask([task = std::move(task), worker](std::stop_token childStop) mutable {
                return decodeWindow(std::move(task), *worker, std::move(childStop));
            });
            ++inFlight;

            // How far the dispatched windows reach, not how many have finished.
            if (progressHandler && planned.readEnd < total) {
                // A window ending at sample 250000 of 500000 reports 0.5. A window that reaches
                // the end reports nothing, so the final 1.0 does not come from here.
                progressHandler(
                    std::clamp(static_cast<double>(planned.readEnd) / static_cast<double>(total), 0.0, 1.0));
            }
        }
        // All windows have to be collected before joining, because a later window may finish ahead
        // of an earlier one.
        while (inFlight > 0) {
            throwIfCancelled(stop);
            collectNextResult();
        }
    }

    // A window without a result becomes an empty list instead of being skipped; otherwise the
    // lists would no longer line up with the entries of `plan` in the join.
    std::vector<std::vector<DecodedToken>> windows;
    for (std::optional<std::vector<DecodedToken>>& result : results) {
        windows.push_back(result ? std::move(*result) : std::vector<DecodedToken>{});
    }
    std::vector<DecodedToken> tokens;
    // A single window has no seam, so it needs neither the vocabulary nor gap repair.
    if (windows.size() == 1) {
        tokens = enforceMonotonicTimestamps(std::move(windows.front()));
    } else if (windows.size() > 1) {
        const Vocabulary vocabulary = manager.vocabulary();
        // Tokens on either side of a seam were timed by different passes and may step backwards,
        // so the order is enforced after the join and before gaps are measured.
        tokens = enforceMonotonicTimestamps(SeamJoiner(vocabulary).join(windows, plan));
        // A gap lies between two tokens, so shorter lists are left alone. The task group has ended
        // by now, so the first worker, the calling manager itself, is idle and can be used for the
        // repair.
        if (tokens.size() >= 2 && manager.seamGapRepair()) {
            // A gap needs no more context than one fixed window gives, however long the windows are.
            tokens = repairSeamGaps(std::move(tokens), *pool.front(), decoderLayers,
                                    std::min(modelLimitSamples, ASRConstants::maxModelSamples),
                                    manager.seamGapRepairMinGapSeconds(), adaptiveSpeechRmsThreshold(),
                                    spliceSafeTokenIds(vocabulary), vocabulary, language, stop);
        }
    }

    // Four parallel lists in token order; the calls below rely on equal positions describing the
    // same token.
    std::vector<int> ids;
    std::vector<std::int64_t> timestamps;
    std::vector<float> confidences;
    std::vector<std::int64_t> durations;
    for (const DecodedToken& token : tokens) {
        ids.push_back(token.token);
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    ASRResult result;
    // Measured from the caller's start time, so work done before this method was entered counts as
    // well.
    result.processingTime = std::chrono::duration<double>(clock.now() - startTime).count();
    result.text = manager.convertTokensToText(ids);
    result.confidence = manager.calculateConfidence(ids.size(), isBlank(result.text), confidences);
    // The duration covers the whole recording, including trailing silence that was not decoded.
    result.duration = static_cast<double>(total) / static_cast<double>(manager.config().sampleRate);
    result.tokenTimings = manager.createTokenTimings(ids, timestamps, confidences, durations);
    return result;
}

// The body of one task. It gets everything it needs through the task and the worker, and returns
// the window and slot numbers so that process can file the tokens and free the worker.
ChunkProcessor::TaskResult ChunkProcessor::decodeWindow(WindowTask task, const AsrManager& worker,
                                                        std::stop_token stop) {
    // An empty window still returns its numbers; without them its slot would not go back to the
    // queue.
    if (task.samples.empty()) {
        return {task.index, {}, task.workerIndex};
    }
    TdtDecodingOptions options;
    options.contextFrameAdjustment = task.contextSamples / frameSamples;
    options.isLastChunk = task.isLastChunk;
    // Converts the first sample's position to a frame: with 1280 samples per frame, sample 206080
    // is frame 161. Token times thus count from the start of the recording, not of the window.
    options.globalFrameOffset = task.chunkStart / frameSamples;
    options.language = task.language;
    // With a warm-up prefix decoding starts at the prefix's first frame and the decoder holds back
    // what it finds before the window's own audio.
    options.emitTokensAfterGlobalFrame = task.emitAfter;
    if (task.emitAfter) {
        options.initialTimeIndexOverride = 0;
    }
    // Only the samples are moved out, so the task's other fields are still valid in this call and
    // in the return below.
    const auto result = WindowInference::run(worker, std::move(task.samples), task.contextSamples, options,
                                             task.decoderLayers, task.maxModelSamples, stop);
    return {task.index, alignedTokens(result), task.workerIndex};
}

// Decodes one chunk on the calling thread, with an optional warm-up prefix. Prefix and own audio
// share chunkSamples, so a longer prefix shortens the part that the chunk contributes. An empty
// list means there was nothing to decode.
std::vector<DecodedToken>
ChunkProcessor::decodeOneChunk(std::int64_t chunkStart, std::int64_t chunkSamples, std::int64_t warmupSamples,
                               std::int64_t speechEndSamples, const AsrManager& worker, int decoderLayers,
                               std::int64_t maxModelSamples, std::optional<Language> language,
                               std::stop_token stop) const {
    const std::int64_t total = totalSamples_;
    // A prefix cannot reach before the recording.
    std::int64_t warmup = std::clamp<std::int64_t>(warmupSamples, 0, std::max<std::int64_t>(chunkStart, 0));
    // A model that pads to a fixed window is given that length anyway, so the last chunk's spare
    // room is filled with earlier audio. For other models a longer prefix would lengthen the pass.
    if (worker.padsToWindow()) {
        warmup = lastWindowPrefix(chunkStart, chunkSamples, warmup, speechEndSamples);
    }
    // With a chunk of 238080 widened to a prefix of 149760, 88320 samples are its own. Starting at
    // 412160 it reaches 500480, so it still covers a recording of 500000.
    const std::int64_t own = chunkSamples - warmup;
    const std::int64_t windowEnd = chunkStart + std::max(own, frameSamples);
    if (chunkStart >= std::min(windowEnd, total)) {
        return {};
    }
    // Trailing silence after the last speech is not decoded.
    const std::int64_t readEnd = windowEnd < total ? windowEnd : std::min(speechEndSamples, total);
    // Applies when a chunk that reaches the recording's end starts after the last speech. A chunk
    // ending earlier is read in full, whatever the speech end.
    if (chunkStart >= readEnd) {
        return {};
    }
    // Cannot be negative for a chunk inside the recording, since the prefix was limited to the
    // chunk's start.
    const std::int64_t readStart = chunkStart - warmup;
    std::vector<float> samples = readSamples(readStart, readEnd);
    if (samples.empty()) {
        return {};
    }

    TdtDecodingOptions options;
    // Covering the rest of the speech ends the recording for the decoder (see the driver).
    options.isLastChunk = windowEnd >= std::min(total, speechEndSamples);
    options.language = language;
    // The frame offset follows the first sample read, while tokens are emitted only from the
    // chunk's own start; otherwise words in the prefix would appear twice. With a start of 412160,
    // a prefix of 149760 and frames of 1280, decoding begins at frame 205 and the emission
    // boundary is frame 322.
    if (warmup > 0) {
        options.globalFrameOffset = readStart / frameSamples;
        options.emitTokensAfterGlobalFrame = chunkStart / frameSamples;
        options.initialTimeIndexOverride = 0;
    } else {
        options.globalFrameOffset = chunkStart / frameSamples;
    }
    // The prefix is ordinary audio at the front of `samples`, so zero context samples are passed.
    return alignedTokens(
        WindowInference::run(worker, std::move(samples), 0, options, decoderLayers, maxModelSamples, stop));
}

} // namespace sonqua
