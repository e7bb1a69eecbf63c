#include <algorithm>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/ASR/LongAudio/WindowInference.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace {

std::vector<DecodedToken> alignedTokens(const AsrManager::InferenceResult& result) {
    auto tokens = WindowInference::tokens(result);
    if (!tokens) {
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    }
    return std::move(*tokens);
}

} // namespace

ChunkProcessor::TaskResult ChunkProcessor::decodeWindow(WindowTask task, const AsrManager& worker,
                                                        std::stop_token stop) {
    if (task.samples.empty()) {
        return {task.index, {}, task.workerIndex};
    }
    TdtDecodingOptions options;
    options.contextFrameAdjustment = task.contextSamples / frameSamples;
    options.isLastChunk = task.isLastChunk;
    options.globalFrameOffset = task.chunkStart / frameSamples;
    options.language = task.language;
    // With a warm-up prefix decoding starts at the prefix's first frame and the decoder holds back
    // what it finds before the window's own audio.
    options.emitTokensAfterGlobalFrame = task.emitAfter;
    if (task.emitAfter) {
        options.initialTimeIndexOverride = 0;
    }
    const auto result = WindowInference::run(worker, std::move(task.samples), task.contextSamples, options,
                                             task.decoderLayers, task.maxModelSamples, stop);
    return {task.index, alignedTokens(result), task.workerIndex};
}

std::vector<DecodedToken>
ChunkProcessor::decodeOneChunk(std::int64_t chunkStart, std::int64_t chunkSamples, std::int64_t warmupSamples,
                               std::int64_t speechEndSamples, const AsrManager& worker, int decoderLayers,
                               std::int64_t maxModelSamples, std::optional<Language> language,
                               std::stop_token stop) const {
    const std::int64_t total = totalSamples_;
    // A prefix cannot reach before the recording.
    std::int64_t warmup = std::clamp<std::int64_t>(warmupSamples, 0, std::max<std::int64_t>(chunkStart, 0));
    std::int64_t own = chunkSamples - warmup;
    const std::int64_t remaining = std::min(total, speechEndSamples) - chunkStart;
    // The window that reaches the end ends after the last speech and reaches back over audio its
    // predecessor already decoded, so it still spans about a whole window.
    if (chunkStart + std::max(own, frameSamples) >= total && chunkStart >= 1 && remaining >= 1) {
        const std::int64_t spare = floorToFrame(chunkSamples - remaining);
        if (spare >= 1) {
            warmup = std::max(warmup, std::min(spare, floorToFrame(chunkStart)));
            own = chunkSamples - warmup;
        }
    }
    const std::int64_t windowEnd = chunkStart + std::max(own, frameSamples);
    if (chunkStart >= std::min(windowEnd, total)) {
        return {};
    }
    // Trailing silence after the last speech is not decoded.
    const std::int64_t readEnd = windowEnd < total ? windowEnd : std::min(speechEndSamples, total);
    if (chunkStart >= readEnd) {
        return {};
    }
    const std::int64_t readStart = chunkStart - warmup;
    std::vector<float> samples = readSamples(readStart, readEnd);
    if (samples.empty()) {
        return {};
    }

    TdtDecodingOptions options;
    // Covering the rest of the speech ends the recording for the decoder (see the driver).
    options.isLastChunk = windowEnd >= std::min(total, speechEndSamples);
    options.language = language;
    if (warmup > 0) {
        options.globalFrameOffset = readStart / frameSamples;
        options.emitTokensAfterGlobalFrame = chunkStart / frameSamples;
        options.initialTimeIndexOverride = 0;
    } else {
        options.globalFrameOffset = chunkStart / frameSamples;
    }
    return alignedTokens(
        WindowInference::run(worker, std::move(samples), 0, options, decoderLayers, maxModelSamples, stop));
}

} // namespace sonqua
