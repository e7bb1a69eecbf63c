/*
 * Runs the recognizer over one piece of audio, either as a complete transcription or as the next
 * window of a stream. A complete transcription goes through one pass or, when too long for that,
 * through the chunk processor. A stream window first picks a restart point from the accepted
 * tokens, then decodes, then trims its own front in two steps: the word-level seam check and the
 * token-level overlap search. Tokens, frames and confidences are parallel lists, so each trim must
 * shorten all three by the same count.
 */
#include "Sonqua/ASR/Windows/WindowTranscription.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <memory>
#include <string>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Results/ASRResultAssembly.h"
#include "Sonqua/ASR/Windows/WindowOverlap.h"
#include "Sonqua/ASR/Windows/WindowSeam.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua::WindowTranscription {
namespace {

// The restarted decoder is anchored this many frames before the last accepted word.
constexpr std::int64_t restartMarginFrames = 5;
// How far beyond an accepted frame a window token may lie and still be treated as part of the
// seam.
constexpr std::int64_t seamJitterFrames = 5;
// The largest frame distance at which two equal words or tokens count as the same utterance after
// a restart.
constexpr std::int64_t seamToleranceFrames = 10;
constexpr std::int64_t overlapSearchLength = 12;
constexpr std::int64_t carriedOverlapTolerance = 25;

std::vector<std::string> piecesOf(const Vocabulary& vocabulary, std::span<const int> tokens) {
    std::vector<std::string> pieces;
    pieces.reserve(tokens.size());
    for (const int token : tokens) {
        // An id without an entry still yields an empty piece, because the seam check needs exactly
        // one piece per token and gives up when the counts differ.
        const auto entry = vocabulary.find(token);
        pieces.push_back(entry == vocabulary.end() ? std::string() : entry->second);
    }
    return pieces;
}

// Turns window-local frames into frames of the whole stream, on a copy, so the result's own list
// stays local.
std::vector<std::int64_t> shifted(std::span<const std::int64_t> frames, std::int64_t offset) {
    std::vector<std::int64_t> result(frames.begin(), frames.end());
    for (auto& frame : result) {
        frame += offset;
    }
    return result;
}

template <class T> void dropFront(std::vector<T>& values, std::int64_t count) {
    // A count above the length empties the list instead of running past its end; the count must
    // not be negative.
    values.erase(values.begin(), values.begin() + std::min<std::ptrdiff_t>(count, std::ssize(values)));
}

} // namespace

ASRResult transcribeWithState(AsrManager& manager, std::vector<float> samples, TdtDecoderState& decoderState,
                              std::optional<Language> language, std::stop_token stop,
                              const platform::Clock& clock) {
    if (!manager.isAvailable()) {
        throw ASRError::notInitialized();
    }
    const std::int64_t sampleRate = manager.config().sampleRate;
    // Taken before the samples are moved away; the reported duration below also uses it, so any
    // alignment or padding does not lengthen the result.
    const auto count = static_cast<std::int64_t>(samples.size());
    if (count < ASRConstants::minimumRequiredSamples(sampleRate)) {
        throw ASRError::invalidAudioData();
    }
    // The time is taken after the checks, so the processing time covers preparing the audio as
    // well as the pass.
    const platform::Clock::TimePoint start = clock.now();

    if (count > manager.singlePassSamples()) {
        // The source takes ownership of the samples. `decoderState` is not handed on, so this path
        // leaves the caller's state as it was.
        const ChunkProcessor processor(std::make_shared<ArrayAudioSampleSource>(std::move(samples)), 2.0,
                                       1280, 0);
        return processor.process(
            manager, start, [&manager](double fraction) { manager.progressEmitter().report(fraction); },
            language, std::move(stop), clock);
    }

    const AsrManager::FrameAlignedAudio aligned = manager.passAudio(std::move(samples), true);
    TdtDecodingOptions options;
    options.isLastChunk = true;
    options.language = language;
    const AsrManager::InferenceResult pass = manager.executeMLInferenceWithTimings(
        aligned.samples, aligned.frameAlignedLength, std::nullopt, decoderState, options, std::move(stop));
    const TdtHypothesis& hypothesis = pass.hypothesis;
    return assembleASRResult(manager, hypothesis.ySequence, hypothesis.timestamps,
                             hypothesis.tokenConfidences, hypothesis.tokenDurations,
                             static_cast<double>(count) / static_cast<double>(sampleRate),
                             std::chrono::duration<double>(clock.now() - start).count());
}

ChunkResult transcribeChunk(const AsrManager& manager, std::vector<float> samples,
                            TdtDecoderState& decoderState, std::span<const int> previousTokens,
                            std::optional<std::span<const std::int64_t>> previousTokenTimestamps,
                            std::int64_t globalFrameOffset, bool isLastChunk,
                            std::optional<Language> language, std::stop_token stop) {
    const AsrManager::FrameAlignedAudio aligned =
        manager.passAudio(std::move(samples), previousTokens.empty());

    // Once accepted tokens with frames exist, the decoder restarts just before the last accepted word (at
    // the last accepted frame when no word start is found), so the seam is decoded afresh.
    const Vocabulary vocabulary = manager.vocabulary();
    const std::size_t n = previousTokens.size();
    bool restarted = false;
    std::optional<std::int64_t> trailingWordStart;
    std::vector<std::string> previousPieces;
    std::int64_t anchorFrame = 0;
    if (n > 0 && previousTokenTimestamps) {
        const std::span<const std::int64_t> frames = *previousTokenTimestamps;
        // An empty frame list gives 0. The largest frame is the fallback anchor when the list does
        // not fit the tokens or no word start is found; the seam check is then skipped.
        const std::int64_t largest = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        restarted = true;
        anchorFrame = largest;
        if (frames.size() == n) {
            previousPieces = piecesOf(vocabulary, previousTokens);
            trailingWordStart = WindowSeam::trailingWordStartIndex(previousPieces);
            if (trailingWordStart) {
                // With pieces "▁the", "▁c", "at" at frames 40, 50 and 52, the last word starts at
                // index 1, so the anchor is 50, not 52.
                anchorFrame = frames[static_cast<std::size_t>(*trailingWordStart)];
            }
        }
    }
    TdtDecodingOptions options;
    options.isLastChunk = isLastChunk;
    options.language = language;
    if (restarted) {
        // Replaced before the pass because the carried state belongs to audio after the restart
        // point; what it held is lost even if the pass then throws.
        decoderState = TdtDecoderState::make(static_cast<std::size_t>(manager.decoderLayerCount()));
        // Converts the anchor to a frame counted from this window's start. Anchor 50, window
        // offset 30 and margin 5 give 15; an anchor before the window is clamped to 0.
        options.emitTokensAfterGlobalFrame =
            std::max<std::int64_t>(0, anchorFrame - globalFrameOffset - restartMarginFrames);
        options.initialTimeIndexOverride = 0;
    }

    const AsrManager::InferenceResult pass = manager.executeMLInferenceWithTimings(
        aligned.samples, aligned.frameAlignedLength, std::nullopt, decoderState, options, std::move(stop));
    ChunkResult result{pass.hypothesis.ySequence, pass.hypothesis.timestamps,
                       pass.hypothesis.tokenConfidences, pass.encoderSequenceLength, 0};

    // The reference the window's start is compared with: all accepted tokens, or those before the last
    // word once the seam has been reconciled.
    std::span<const int> reference = previousTokens;
    std::optional<std::span<const std::int64_t>> referenceFrames = previousTokenTimestamps;
    if (restarted && trailingWordStart) {
        // Accepted frames are global and the window's are local, so both window lists are shifted
        // before any comparison.
        const std::vector<std::int64_t> currentFrames = shifted(result.timestamps, globalFrameOffset);
        const std::vector<std::int64_t> suppressedFrames =
            shifted(pass.hypothesis.suppressedTimestamps, globalFrameOffset);
        // The piece lists built in the arguments are temporaries that live until the call returns;
        // the result holds just two counts, so nothing refers to them afterwards.
        const WindowSeam::Reconciliation seam = WindowSeam::reconcileFinalWindowSeam(
            previousTokens, *previousTokenTimestamps, *trailingWordStart, result.tokens, currentFrames,
            piecesOf(vocabulary, result.tokens), previousPieces,
            piecesOf(vocabulary, pass.hypothesis.suppressedTokens), suppressedFrames, seamJitterFrames,
            seamToleranceFrames);
        if (seam.droppedCurrent > 0) {
            dropFront(result.tokens, seam.droppedCurrent);
            dropFront(result.timestamps, seam.droppedCurrent);
            dropFront(result.confidences, seam.droppedCurrent);
        }
        const auto kept = static_cast<std::size_t>(*trailingWordStart);
        // The reference shrinks even when the seam check dropped nothing. The last word has
        // already been judged there, and comparing it again could remove a word that was
        // deliberately kept as spoken twice. At least one token remains, since a word start is
        // above 0.
        reference = previousTokens.first(kept);
        referenceFrames = previousTokenTimestamps->first(kept);
        if (seam.droppedPrevious > 0 || seam.droppedCurrent > 0) {
            AppLogger("ASR").debug(
                fmt::format("Window seam: dropped {} trailing previous token(s), {} leading "
                            "current token(s)",
                            seam.droppedPrevious, seam.droppedCurrent));
        }
        // The accepted list belongs to the caller, so the number is only reported here.
        result.droppedPreviousTokens = seam.droppedPrevious;
    }

    if (!reference.empty() && !result.tokens.empty()) {
        std::vector<std::int64_t> currentFrames;
        if (referenceFrames) {
            // Shifted again because the seam step may have shortened the list; the overlap search
            // uses frames only when there is one per token.
            currentFrames = shifted(result.timestamps, globalFrameOffset);
        }
        const WindowOverlap::Deduplication overlap = WindowOverlap::removeDuplicateTokenSequence(
            reference, result.tokens, overlapSearchLength, referenceFrames,
            referenceFrames ? std::optional<std::span<const std::int64_t>>(currentFrames) : std::nullopt,
            restarted ? seamToleranceFrames : carriedOverlapTolerance, manager.punctuationTokenIds(),
            manager.config().tdtConfig.boundarySearchFrames);
        if (overlap.removedCount > 0) {
            // The overlap search removes tokens from the front only, so dropping the same count
            // from the other two lists keeps every token with its own frame and confidence.
            result.tokens = overlap.deduped;
            dropFront(result.timestamps, overlap.removedCount);
            dropFront(result.confidences, overlap.removedCount);
        }
    }
    return result;
}

} // namespace sonqua::WindowTranscription
