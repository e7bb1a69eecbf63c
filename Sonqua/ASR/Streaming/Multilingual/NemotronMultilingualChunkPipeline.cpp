/*
 * Takes audio chunks through encoding and token decoding, and keeps the decoder state and
 * transcript in step with the encoder's caches. decodeChunk() calls processChunk(), which encodes
 * the chunk, may start the next one on a worker, decodes into a cursor and commits only when all
 * of that worked; a failure puts the earlier state back. With rescue on, decodeChunk() then
 * follows the audio level, and a span that closes may be decoded again from fresh states by the
 * same processChunk(), after which the stream's own state returns. adopt() has to come first, as
 * it supplies the models and the sizes.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualChunkPipeline.h"

#include <algorithm>
#include <future>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronForcedPrefixSeed.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualGreedyLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualRescuePass.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeculativeLoop.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// 1280 samples at 16 kHz: one encoder frame, one rescue window.
constexpr std::int64_t samplesPerEncoderFrame = 1280;

} // namespace

// The order matters: the reset at the end takes its array shapes from config and asks the newly
// adopted encoder for its state.
void NemotronMultilingualChunkPipeline::adopt(const SharedNemotronMultilingualModels& models) {
    config = models.config;
    lastToken = static_cast<std::int32_t>(config.blankIdx);
    currentPromptId = static_cast<std::int32_t>(config.defaultPromptId);
    // Every stage, option and state comes from this set alone: nothing of an earlier load is mixed in.
    chunkEncoder.adopt(models.encoder, config.melFeatures);
    tokenizer = models.tokenizer;
    vocabulary.setTokenizer(tokenizer, config.blankIdx);
    stages.adopt(models, config.encoderDim);
    resetStates();
}

// Starts a new stream. The model part is separate because a second pass resets that alone:
// clearing blankRescue there would lose the frame cursor and the inPass mark in the middle of the
// pass.
void NemotronMultilingualChunkPipeline::resetStates() {
    resetModelStates();
    blankRescue.reset();
}

// Puts new arrays in place of the old decoder states instead of clearing them, so a
// RescueSavedState that still points to the old ones stays intact. The blank index stands in for
// the last token while nothing has been emitted.
void NemotronMultilingualChunkPipeline::resetModelStates() {
    chunkEncoder.resetCarried(config);
    const std::vector<std::int64_t> stateShape{config.decoderLayers, 1, config.decoderHidden};
    hState = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    cState = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    lastToken = static_cast<std::int32_t>(config.blankIdx);
}

// Asks only for the loaded parts; processChunk() also checks the caches, decoder states and
// tokenizer.
bool NemotronMultilingualChunkPipeline::ready() const {
    return chunkEncoder.melExtractor && chunkEncoder.encoder && stages.hasDecodePath();
}

// A failed seeding does not stop the stream: applyForcedPrefix() assigns the states only after the
// network has run, so decoding goes on from the unseeded ones.
void NemotronMultilingualChunkPipeline::seedForcedPrefixLogged() {
    try {
        applyForcedPrefix();
    } catch (const std::exception& error) {
        logger.error(std::string("Forced prefix seeding failed: ") + error.what());
    }
}

void NemotronMultilingualChunkPipeline::applyForcedPrefix() {
    if (!useForcedPrefix || !currentLanguageCode || !tokenizer || !stages.decoder || !hState || !cState) {
        return;
    }
    auto seeded = NemotronForcedPrefixSeed::seedLanguage(*stages.decoder, *tokenizer, *currentLanguageCode,
                                                         hState, cState, logger);
    if (!seeded) {
        return;
    }
    // The two states and the tag belong together: the next prediction step must see the tag as its
    // last token along with the states that came from it.
    hState = std::move(seeded->states.h);
    cState = std::move(seeded->states.c);
    lastToken = seeded->tagId;
    // Kept when already set, so seeding again for a second pass does not replace the language
    // found first.
    if (!transcript.firstDetectedLanguage) {
        transcript.firstDetectedLanguage = currentLanguageCode;
    }
}

// Reads the decoder position from the cursor and moves only the cursor; the members change later
// in commitDecoding(). The transcript, however, is written directly, so callers take a mark first.
void NemotronMultilingualChunkPipeline::decodeFrames(const MultiArray& encoded, const MultiArray* encoderProj,
                                                     NemotronMultilingualDecoderCursor& cursor) {
    NemotronMultilingualLoopContext context{stages,       vocabulary, transcript,
                                            windowCounts, config,     tokenizer.get()};
    const bool speculative = NemotronMultilingualSwitches::smartSpeculativeEnabled(
        platform::Environment::get("SONQUA_ENABLE_SMART_SPECULATIVE"));
    // The speculative loop needs the batched joint, the decoder and the encoder projection at
    // once. If one is missing the greedy loop runs, which also accepts a null projection.
    if (speculative && stages.jointNoEncProjBatched && stages.decoder && encoderProj) {
        NemotronMultilingualSpeculativeLoop::run(context, encoded, *encoderProj, cursor);
    } else {
        NemotronMultilingualGreedyLoop::run(context, encoded, encoderProj, cursor);
    }
}

void NemotronMultilingualChunkPipeline::decodeChunk(std::span<const float> chunk,
                                                    std::optional<std::span<const float>> nextChunkSamples) {
    // Written as !(x > 0) so that a NaN threshold turns the rescue off too; x <= 0 would let it
    // through.
    if (!blankRescueEnabled() || !(rescueRmsThreshold() > 0) || blankRescue.inPass) {
        processChunk(chunk, nextChunkSamples);
        return;
    }
    // Taken before the cursor moves, as the span tracking needs the chunk's first frame. A chunk
    // of 17920 samples starting at frame 28 is tracked from 28 and leaves the cursor at 42. If
    // processChunk() throws, the cursor stays put for a retry.
    const std::int64_t startFrame = blankRescue.frameCursor;
    processChunk(chunk, nextChunkSamples);
    blankRescue.frameCursor += static_cast<std::int64_t>(chunk.size()) / samplesPerEncoderFrame;
    updateRescueSpans(chunk, startFrame);
}

void NemotronMultilingualChunkPipeline::processChunk(std::span<const float> chunk,
                                                     std::optional<std::span<const float>> nextChunkSamples) {
    if (!chunkEncoder.ready() || !hState || !cState || !tokenizer) {
        throw ASRError::notInitialized();
    }
    // Counts skipped and failed chunks as well, while processedChunks counts only decoded ones.
    chunkCount += 1;
    if (speechGate.skips(chunk)) {
        // A skipped chunk still takes up time: without this step, the timings of later tokens
        // would come too early by its length, 14 frames for 17920 samples.
        transcript.frameBase += static_cast<std::int64_t>(chunk.size()) / samplesPerEncoderFrame;
        return;
    }

    // What the chunk consumes of the prepared encoding comes back if it fails, so that it can run again.
    const NemotronMultilingualChunkEncoder::Carried before = chunkEncoder.carried;
    NemotronMultilingualChunkEncoder::Encoding encoding;
    try {
        encoding = chunkEncoder.encode(chunk, config, currentPromptId, encoderTiming);
        requireReadableEncoding(encoding.encoded.get(), encoding.encoderProj.get());
    } catch (...) {
        chunkEncoder.carried = before;
        throw;
    }

    std::future<std::optional<NemotronMultilingualChunkEncoder::Encoding>> nextEncoding;
    // A quiet next chunk is not prepared, because the gate may skip it. Its encoding would then
    // stay behind and be handed out for the chunk after it, as encode() does not compare samples.
    if (nextChunkSamples && !(NemotronMultilingualSpeechGate::enabled() &&
                              NemotronMultilingualSpeechGate::isQuiet(*nextChunkSamples))) {
        nextEncoding = chunkEncoder.startNext(*nextChunkSamples, encoding, config, currentPromptId);
    }

    const std::uint64_t decodingStart = platform::HostClock::absoluteNanoseconds();
    const auto mark = transcript.mark();
    // The cursor starts from the members, which stay unchanged until commitDecoding(). After a
    // failure only the transcript and the carried encoder data need putting back.
    NemotronMultilingualDecoderCursor cursor{lastToken, hState, cState, {}};
    try {
        decodeFrames(*encoding.encoded, encoding.encoderProj.get(), cursor);
    } catch (...) {
        // The next chunk's encoding is waited for and dropped: a retry of this chunk starts afresh.
        if (nextEncoding.valid()) {
            nextEncoding.wait();
        }
        transcript.cutBack(mark);
        chunkEncoder.carried = before;
        throw;
    }
    // The commit comes before adoptPrepared() below, so the caches move first past this chunk and
    // then past the prepared one.
    chunkEncoder.commit(encoding);
    commitDecoding(cursor, decodingStart);

    if (nextEncoding.valid()) {
        std::optional<NemotronMultilingualChunkEncoder::Encoding> next;
        try {
            next = nextEncoding.get();
        } catch (...) {
            // This chunk is decoded and reported; the next is simply encoded when it comes.
            logger.warning("Next-chunk prefetch failed: " +
                           platform::errorDescription(std::current_exception()));
        }
        // With no result the caches stay just after this chunk, where encoding the next one from
        // its samples has to begin.
        if (next) {
            chunkEncoder.adoptPrepared(*next);
        }
    }
    // Moved last, so that while the loops run it still holds the chunk's first frame. Here the
    // encoder's own frame count is used, not the sample count.
    transcript.frameBase += static_cast<std::int64_t>(encoding.encoded->shape()[2]);
    processedChunks += 1;
}

// Decodes an encoding that was made elsewhere. It goes past the speech gate, the rescue and
// chunkCount, and leaves the encoder's carried caches alone, so a failure only needs the
// transcript cut back.
void NemotronMultilingualChunkPipeline::decodeEncodedChunk(const std::shared_ptr<MultiArray>& encoded,
                                                           const std::shared_ptr<MultiArray>& encoderProj) {
    if (!hState || !cState || !tokenizer) {
        throw ASRError::notInitialized();
    }
    requireReadableEncoding(encoded.get(), encoderProj.get());
    const auto mark = transcript.mark();
    NemotronMultilingualDecoderCursor cursor{lastToken, hState, cState, {}};
    const std::uint64_t start = platform::HostClock::absoluteNanoseconds();
    try {
        decodeFrames(*encoded, encoderProj.get(), cursor);
    } catch (...) {
        transcript.cutBack(mark);
        throw;
    }
    commitDecoding(cursor, start);
    transcript.frameBase += static_cast<std::int64_t>(encoded->shape()[2]);
    processedChunks += 1;
}

// Expects `encoded` as [1, width, frames], with the width equal to the step buffer's element count
// when there is one. Each canRead test stands before the shape reads that depend on it.
void NemotronMultilingualChunkPipeline::requireReadableEncoding(const MultiArray* encoded,
                                                                const MultiArray* encoderProj) const {
    // Model outputs are read through their own strides, so their shapes are checked first.
    if (!encoded || !Rank3FloatReader::canRead(*encoded) ||
        (stages.encoderStepBuf && encoded->shape()[1] != stages.encoderStepBuf->count())) {
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::encoderFailed);
    }
    const std::size_t frames = encoded->shape()[2];
    // The projection has its axes the other way round, [1, frames, width]. It may have more frames
    // than `encoded` but not fewer, since the loops would then run past its end; a null projection
    // is accepted.
    if (encoderProj && (!Rank3FloatReader::canRead(*encoderProj) || encoderProj->shape()[1] < frames ||
                        encoderProj->shape()[2] != NemotronMultilingualStepStages::projectionWidth)) {
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::encoderFailed);
    }
}

void NemotronMultilingualChunkPipeline::commitDecoding(const NemotronMultilingualDecoderCursor& cursor,
                                                       std::uint64_t decodingStart) {
    // The time is taken before the callback runs, so the listener's work is not counted as
    // decoding.
    decNanos += platform::HostClock::absoluteNanoseconds() - decodingStart;
    lastToken = cursor.token;
    hState = cursor.h;
    cState = cursor.c;
    // The listener gets the text of the whole transcript so far, not just the new part, and hears
    // nothing for a chunk without tokens.
    if (!cursor.chunkTokens.empty() && partialCallback) {
        partialCallback(tokenizer->decode(transcript.tokenIds).text);
    }
}

// What a second pass changes and gives back.
struct NemotronMultilingualChunkPipeline::RescueSavedState {
    NemotronMultilingualChunkEncoder::Carried carried;
    std::shared_ptr<MultiArray> hState;
    std::shared_ptr<MultiArray> cState;
    std::int32_t lastToken = 0;
    std::int64_t frameBase = 0;
    std::int64_t chunkCount = 0;
    std::int64_t processedChunks = 0;
    std::int64_t consecutiveQuietChunks = 0;
    std::function<void(const std::string&)> partialCallback;
};

bool NemotronMultilingualChunkPipeline::blankRescueEnabled() {
    // The environment is read once, at the first call; a later change has no effect in this
    // process. The threshold below is kept in the same way.
    static const bool enabled = NemotronMultilingualSwitches::blankRescueEnabled(
        platform::Environment::get("SONQUA_DISABLE_BLANK_RESCUE"));
    return enabled;
}

float NemotronMultilingualChunkPipeline::rescueRmsThreshold() {
    static const float threshold = NemotronMultilingualSwitches::rescueRmsThreshold(
        platform::Environment::get("SONQUA_RESCUE_RMS_THRESHOLD"));
    return threshold;
}

void NemotronMultilingualChunkPipeline::updateRescueSpans(std::span<const float> chunk,
                                                          std::int64_t chunkStartFrame) {
    // Runs after processChunk() has committed the chunk, so a second pass started from the
    // callback saves and restores a complete state.
    blankRescue.track(chunk, chunkStartFrame, rescueRmsThreshold(), [this] { closeSpanAndMaybeRescue(); });
}

void NemotronMultilingualChunkPipeline::closeSpanAndMaybeRescue() {
    if (auto span = blankRescue.close(transcript.tokenTimings)) {
        rescueDecode(*span);
    }
}

// Copies pointers, not array contents. That is enough because a second pass begins by putting new
// arrays and, for a stateful encoder, a new state in their place.
NemotronMultilingualChunkPipeline::RescueSavedState NemotronMultilingualChunkPipeline::saveForRescue() const {
    return {chunkEncoder.carried, hState,     cState,          lastToken,
            transcript.frameBase, chunkCount, processedChunks, speechGate.consecutiveQuietChunks,
            partialCallback};
}

void NemotronMultilingualChunkPipeline::restoreAfterRescue(const RescueSavedState& saved) {
    // Put back whole, so that an encoding already prepared for the stream's next chunk, which the
    // pass had dropped, returns together with the caches that belong to it.
    chunkEncoder.carried = saved.carried;
    hState = saved.hState;
    cState = saved.cState;
    lastToken = saved.lastToken;
    transcript.frameBase = saved.frameBase;
    chunkCount = saved.chunkCount;
    processedChunks = saved.processedChunks;
    speechGate.consecutiveQuietChunks = saved.consecutiveQuietChunks;
    partialCallback = saved.partialCallback;
    blankRescue.inPass = false;
}

void NemotronMultilingualChunkPipeline::rescueDecode(const NemotronBlankRescue::Span& span) {
    const std::int64_t chunk = config.chunkSamples();
    // A chunk size below 1 would keep the loop below from moving forward.
    if (!chunkEncoder.encoder || chunk < 1 || !tokenizer) {
        return;
    }
    const RescueSavedState saved = saveForRescue();
    const auto mark = transcript.mark();
    // Silenced so that the listener never sees the pass's unfinished tokens added to the end of
    // the transcript.
    partialCallback = nullptr;
    blankRescue.inPass = true;
    NemotronMultilingualRescuePass::Found found;
    try {
        resetModelStates();
        // The pass starts from a fresh state as the stream did: with the forced language tag when one is set.
        applyForcedPrefix();
        // Tokens found by the pass are timed from the span's start on the stream's own clock; a
        // start before the stream is raised to 0.
        transcript.frameBase = std::max<std::int64_t>(span.startFrame, 0);
        const auto chunkSize = static_cast<std::size_t>(chunk);
        const std::vector<float> audio = NemotronMultilingualRescuePass::paddedAudio(span, chunkSize);
        // Relies on paddedAudio() giving a whole number of chunks, since subspan needs chunkSize
        // samples left at every offset. For chunks of 17920, 35840 samples make two rounds, at 0
        // and 17920.
        for (std::size_t offset = 0; offset < audio.size(); offset += chunkSize) {
            // Calls processChunk() and not decodeChunk(), so the frame cursor stands still and no
            // further span is tracked. Nothing is prepared ahead, so no encoding of the pass is
            // left over.
            processChunk(std::span<const float>(audio).subspan(offset, chunkSize), std::nullopt);
        }
        found = NemotronMultilingualRescuePass::takeFound(transcript, mark, span.endFrame,
                                                          config.langTagTokenIds);
    } catch (...) {
        // The std::min matters because resize() would add empty entries if the lists were already
        // shorter than the mark.
        transcript.tokenIds.resize(std::min(transcript.tokenIds.size(), mark.tokenIds));
        transcript.tokenTimings.resize(std::min(transcript.tokenTimings.size(), mark.tokenTimings));
        restoreAfterRescue(saved);
        throw;
    }
    // Restored before the splice, so the listener is back in place and gets a single call with the
    // mended text, and only if the splice reports true.
    restoreAfterRescue(saved);
    if (NemotronMultilingualRescuePass::splice(blankRescue, transcript, found, span, *tokenizer,
                                               config.langTagTokenIds, logger) &&
        partialCallback) {
        partialCallback(tokenizer->decode(transcript.tokenIds).text);
    }
}

} // namespace sonqua
