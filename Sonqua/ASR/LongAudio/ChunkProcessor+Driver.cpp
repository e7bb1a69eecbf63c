/*
 * Transcribes a long recording by cutting it into overlapping windows, decoding them in parallel
 * and merging their tokens into one result. The calling thread plans each window, reads its
 * samples and hands it to a free worker, and it alone stores results and returns worker slots.
 * Results are kept by window number, so merging runs in recording order whatever order the windows
 * finish in. After the merge come timestamp ordering, removal of case duplicates and optional gap
 * repair, then conversion to text and timings. Cancellation is checked between windows and while
 * waiting for the rest.
 */
#include <algorithm>
#include <chrono>
#include <deque>

#include <fmt/format.h>

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/TaskGroup.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/LongAudio/DualDecodeArbitration.h"
#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua {

namespace {

constexpr std::int64_t modelLimitSamples = ASRConstants::maxModelSamples;

// The calling manager first, then clones sharing its loaded models; nothing when a clone cannot
// be made (no models loaded).
std::optional<std::vector<const AsrManager*>> makeWorkerPool(const AsrManager& manager, std::int64_t count,
                                                             std::vector<std::unique_ptr<AsrManager>>& clones,
                                                             const AppLogger& logger) {
    if (count < 1) {
        return std::nullopt;
    }
    // The pool holds plain pointers: the first is the caller's manager, the others belong to
    // `clones`, which must outlive the pool.
    std::vector<const AsrManager*> pool{&manager};
    if (count == 1) {
        return pool;
    }
    while (static_cast<std::int64_t>(pool.size()) < count) {
        std::unique_ptr<AsrManager> clone = manager.makeWorkerClone();
        if (!clone) {
            // All or nothing: a partly filled pool is given up, and process then works with the
            // calling manager alone.
            clones.clear();
            return std::nullopt;
        }
        // The pointer is taken before ownership moves to `clones`; the object itself stays where
        // it is, so the pointer remains valid.
        pool.push_back(clone.get());
        clones.push_back(std::move(clone));
    }
    logger.debug(fmt::format("ChunkProcessor using worker pool of size {}", pool.size()));
    return pool;
}

// Empty text counts as blank too.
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

} // namespace

ASRResult ChunkProcessor::process(const AsrManager& manager, platform::Clock::TimePoint startTime,
                                  const ProgressHandler& progressHandler, std::optional<Language> language,
                                  std::stop_token stop, const platform::Clock& clock) const {
    const std::int64_t total = totalSamples_;
    // Declared outside the block that holds the task group, so the clones live until the tasks
    // using them have been joined.
    std::vector<std::unique_ptr<AsrManager>> clones;
    const std::vector<const AsrManager*> pool =
        makeWorkerPool(manager, std::max<std::int64_t>(manager.parallelChunkConcurrency(), 1), clones,
                       logger_)
            .value_or(std::vector<const AsrManager*>{&manager});

    const int decoderLayers = manager.decoderLayerCount();
    const bool melChunkContext = manager.melChunkContext();
    const std::optional<AsrModelVersion> version = manager.modelVersion();
    const bool v3Family = version && version->isV3Family();
    // This mode replaces the whole window loop and merge below, and applies to the v3 family
    // without mel context.
    if (manager.dualDecodeArbitration() && !melChunkContext && v3Family) {
        return DualDecodeArbitration::processWithDualDecodeArbitration(
            *this, manager, pool, decoderLayers, modelLimitSamples, startTime, progressHandler, language,
            stop, clock);
    }

    const ChunkLayout layout = chunkLayout(melChunkContext, version);
    const std::int64_t chunk = layout.chunkSamples;
    const std::int64_t prefixSamples = layout.warmupPrefixSamples;
    const std::vector<ChunkStartDecision> starts =
        prefixSamples > 0 || (!melChunkContext && v3Family)
            ? silenceAlignedChunkStarts(chunk, layout.strideSamples, prefixSamples > 0)
            : regularChunkStarts(layout.strideSamples);
    // Without a known model version nothing is trimmed, and the speech end is then the end of the
    // recording.
    const bool trimming = version && (v3Family || *version == AsrModelVersion::tdtJa);
    const std::int64_t speechEnd = trimming ? speechEndSamples() : total;

    // Window results by window number, whatever order the windows finish in.
    std::vector<std::optional<std::vector<DecodedToken>>> results;
    // Numbers of idle workers. A slot is taken at dispatch and comes back with the result, so a
    // worker has one window at a time.
    std::deque<std::int64_t> freeSlots;
    for (std::size_t slot = 0; slot < pool.size(); ++slot) {
        freeSlots.push_back(static_cast<std::int64_t>(slot));
    }
    std::int64_t inFlight = 0;
    {
        // The enclosing block ends before merging starts, so no window task is still running when
        // the results are read.
        platform::TaskGroup<TaskResult> group;
        // Declared after the group, so it is gone before the group cancels and joins its children.
        std::stop_callback cancelWindows(stop, [&group] { group.cancelAll(); });
        // Takes whichever window finishes next, files its tokens under the window number and frees
        // its worker.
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

        std::int64_t window = 0;
        ChunkStartDecision decision = starts.front();
        while (decision.start < total) {
            throwIfCancelled(stop);
            const std::int64_t start = decision.start;
            // Only silence follows the speech end: no window starting there is decoded.
            if (trimming && start >= speechEnd) {
                break;
            }
            // The first window has no predecessor to warm up on, and a prefix is no longer than
            // the audio before the window.
            std::int64_t prefix =
                window >= 1 && decision.useWarmupPrefix ? std::min(start, prefixSamples) : 0;
            if (trimming) {
                // The window that reaches the end ends after the last speech and reaches back over audio
                // its predecessor decoded, so it still spans a whole window; its tokens before its own
                // start are held back.
                const std::int64_t own = std::max(chunk - prefix, frameSamples);
                // Speech left from this window's start on, not counting trailing silence.
                const std::int64_t remaining = std::min(total, speechEnd) - start;
                if (start + own >= total && start >= 1 && remaining >= 1) {
                    // In frames: with a chunk of 100, a start at 300, speech to 330 and a total of
                    // 340, 30 frames remain and 70 are spare. The prefix becomes 70, and the
                    // window reads 230 to 330 and emits from 300 on. Rounding down leaves the
                    // window's own part no shorter than the remaining speech.
                    const std::int64_t extension = floorToFrame(chunk - remaining);
                    if (extension >= 1) {
                        prefix = std::max(prefix, std::min(extension, floorToFrame(start)));
                    }
                }
            }
            // At least one frame belongs to the window itself, even if the prefix fills the whole
            // chunk.
            const std::int64_t windowEnd = start + std::max(chunk - prefix, frameSamples);
            const std::int64_t clampedEnd = std::min(windowEnd, total);
            const std::int64_t readEnd =
                trimming && windowEnd >= total ? std::min(speechEnd, clampedEnd) : clampedEnd;
            if (start >= readEnd) {
                break; // the speech ended before this window
            }
            // Mel context never reaches before the recording.
            const std::int64_t leftContext =
                std::min(start, prefix > 0 ? prefix : (window > 0 ? layout.melContextSamples : 0));
            // Audio before the window's start is either warm-up prefix or mel context, not both;
            // the prefix takes precedence.
            const std::int64_t readStart = start - leftContext;

            WindowTask task;
            task.decoderLayers = decoderLayers;
            task.samples = readSamples(readStart, readEnd);
            // A prefix is decoded as ordinary audio, so it is not declared as context. Instead the
            // chunk starts at the prefix and emitAfter holds back its tokens.
            task.contextSamples = prefix > 0 ? 0 : leftContext;
            task.chunkStart = prefix > 0 ? readStart : start;
            // A window that covers the rest of the speech ends the recording for the decoder, which then
            // flushes what it holds; only silence follows, so no later window would decode those tokens.
            task.isLastChunk = windowEnd >= total || (trimming && windowEnd >= speechEnd);
            task.maxModelSamples = modelLimitSamples;
            task.language = language;
            if (prefix > 0) {
                // The first global frame of the window's own audio; setting it also makes
                // decodeWindow begin at the first frame of the samples.
                task.emitAfter = start / frameSamples;
            }
            task.index = window;

            if (freeSlots.empty()) {
                collectNextResult();
            }
            task.workerIndex = freeSlots.front();
            freeSlots.pop_front();
            // The place for the result is made before the task starts, so collectNextResult can
            // index it by window number.
            results.emplace_back();
            const AsrManager* worker = pool[static_cast<std::size_t>(task.workerIndex)];
            // The task and its samples are moved into the closure and on into decodeWindow, so the
            // audio is not copied; that is why the lambda is mutable.
            group.addTask([task = std::move(task), worker](std::stop_token childStop) mutable {
                return decodeWindow(std::move(task), *worker, std::move(childStop));
            });
            ++inFlight;
            ++window;

            // How far the dispatched windows reach, not how many have finished.
            if (progressHandler && windowEnd < total) {
                // The window that reaches the end of the recording makes no report here.
                progressHandler(
                    std::clamp(static_cast<double>(clampedEnd) / static_cast<double>(total), 0.0, 1.0));
            }
            if (windowEnd >= total) {
                break;
            }
            // Past the planned starts, windows go on at the regular stride without a warm-up
            // prefix.
            decision = static_cast<std::size_t>(window) < starts.size()
                           ? starts[static_cast<std::size_t>(window)]
                           : ChunkStartDecision{start + layout.strideSamples, false};
            // With all workers busy, waits for one before the next samples are read, which bounds
            // the audio held in memory by the size of the pool.
            if (freeSlots.empty() && inFlight > 0) {
                collectNextResult();
            }
        }
        while (inFlight > 0) {
            throwIfCancelled(stop);
            collectNextResult();
        }
    }

    // Closes up the list in window order, leaving out entries that got no result.
    std::vector<std::vector<DecodedToken>> windows;
    for (auto& result : results) {
        if (result) {
            windows.push_back(std::move(*result));
        }
    }
    std::vector<DecodedToken> tokens;
    // A single window has no seams, so merging and duplicate removal are not needed.
    if (windows.size() == 1) {
        tokens = enforceMonotonicTimestamps(std::move(windows.front()));
    } else if (windows.size() > 1) {
        const Vocabulary vocabulary = manager.vocabulary();
        const std::optional<TokenIdSet> spliceSafe = spliceSafeTokenIds(vocabulary);
        const std::optional<CaseVariantMap> caseVariants = caseVariantCanonicalIds(vocabulary);
        tokens = std::move(windows.front());
        for (std::size_t i = 1; i < windows.size(); ++i) {
            // The merged list so far is the left side of the next seam. No right start is passed,
            // so seams are found by time and matching tokens.
            tokens = mergeChunks(tokens, windows[i], spliceSafe, caseVariants);
        }
        // Timestamps are put in order first, because merging can mix tokens of two windows and the
        // duplicate test measures the frames between word starts.
        tokens = collapseSeamWordDuplicates(enforceMonotonicTimestamps(std::move(tokens)), vocabulary);
        // A gap needs a token on each side. The repair runs on the calling manager, which is idle
        // now that the windows have been joined.
        if (tokens.size() >= 2 && manager.seamGapRepair()) {
            tokens = repairSeamGaps(std::move(tokens), *pool.front(), decoderLayers, modelLimitSamples,
                                    manager.seamGapRepairMinGapSeconds(), adaptiveSpeechRmsThreshold(),
                                    spliceSafe, vocabulary, language, stop);
        }
    }

    // Four parallel lists, where one index refers to the same token in each.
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
    result.processingTime = std::chrono::duration<double>(clock.now() - startTime).count();
    result.text = manager.convertTokensToText(ids);
    result.confidence = manager.calculateConfidence(ids.size(), isBlank(result.text), confidences);
    // Length of the whole recording, including silence that was not decoded.
    result.duration = static_cast<double>(total) / static_cast<double>(manager.config().sampleRate);
    result.tokenTimings = manager.createTokenTimings(ids, timestamps, confidences, durations);
    return result;
}

} // namespace sonqua
