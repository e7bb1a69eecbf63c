/*
 * Turns each chunk of samples into transcript tokens: a loudness gate may drop the chunk,
 * otherwise its mel and the caches feed the encoder, and the decoder works on a local cursor.
 * Caches, mel cache and decoder state are committed after decoding succeeds, so a chunk that
 * throws in the decoder leaves them as they were. When the following chunk is known, its encoding
 * is prepared meanwhile and left in the prefetch slots, with the caches already moved past it, so
 * chunks must arrive as announced. Blank rescue then may save the state, rerun a span through the
 * same path and merge the words it finds.
 */
#include <algorithm>
#include <future>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoudness.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

// One chunk of audio: the speech gate, the encoder with its caches, the next chunk's encoding
// prepared beside the decoding, the decoding and the commit; and blank rescue's second pass, which
// runs the same chunk loop.
namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
namespace Messages = NemotronMultilingualDecoderMessages;

namespace {

// 1280 samples at 16 kHz: one encoder frame, one rescue window.
constexpr std::int64_t samplesPerFrame = 1280;

// A single number such as the prompt id has to reach the model as an array, here one int32
// element.
std::shared_ptr<MultiArray> int32Scalar(std::int64_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->setNumber(0, static_cast<double>(value));
    return array;
}

} // namespace

// The chunk's prepared encoding and mel, held back while the chunk runs and put back if it fails.
struct StreamingNemotronMultilingualAsrManager::PrefetchSlots {
    std::shared_ptr<MultiArray> mel;
    std::shared_ptr<MultiArray> encoded;
    std::shared_ptr<MultiArray> encoderProj;
    std::shared_ptr<MultiArray> cacheChannel;
    std::shared_ptr<MultiArray> cacheTime;
    std::shared_ptr<MultiArray> cacheLen;
};

// Takes the lock once for the chunk and for a rescue pass it may set off. The methods ending in
// Locked take no lock, so they can call each other under this one. The partial callback also runs
// while it is held.
void StreamingNemotronMultilingualAsrManager::decodeChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    std::lock_guard lock(mutex_);
    decodeChunkLocked(chunk, nextChunkSamples);
}

void StreamingNemotronMultilingualAsrManager::decodeChunkLocked(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    // The negated comparison also catches a threshold that is not a number. In these cases no
    // frames are counted and no spans are tracked.
    if (!blankRescueEnabled() || !(rescueRmsThreshold() > 0) || blankRescue_.inPass) {
        processChunk(chunk, nextChunkSamples);
        return;
    }
    // The cursor counts incoming audio in frames, 17920 samples making 14. It also moves over
    // chunks the speech gate dropped, since processChunk returns normally there. If processChunk
    // throws, the cursor stays put and the chunk is not tracked, so a retry is not counted twice.
    const std::int64_t startFrame = blankRescue_.frameCursor;
    processChunk(chunk, nextChunkSamples);
    blankRescue_.frameCursor += static_cast<std::int64_t>(chunk.size()) / samplesPerFrame;
    updateRescueSpansLocked(chunk, startFrame);
}

// Empty input is quiet without its loudness being computed, and a loudness equal to the threshold
// is not quiet.
bool StreamingNemotronMultilingualAsrManager::isQuiet(std::span<const float> samples) const {
    // A loudness that is not a number is no quiet.
    return samples.empty() || multilingualRms(samples) < vadRmsThreshold();
}

// When nextChunkSamples is given, it must be the very chunk of the next call: that call takes the
// prepared encoding and computes no mel from its own samples.
void StreamingNemotronMultilingualAsrManager::processChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    // A null melCache_ is let through: it is no sign of a missing model, and prependMelCache hands
    // it on as a null pointer.
    if (!melExtractor_ || !encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_ ||
        !tokenizer_) {
        throw ASRError::notInitialized();
    }
    // Counts chunks that are dropped or fail as well, unlike processedChunks_, which moves at the
    // end of a decoded one.
    chunkCount_ += 1;
    if (vadRmsThreshold() > 0) {
        // Short pauses still reach the encoder. With a hangover of 3, the first two quiet chunks
        // in a row are encoded, and the third and later ones are dropped until a loud chunk sets
        // the counter back to 0.
        if (!isQuiet(chunk)) {
            vadConsecutiveLowChunks_ = 0;
        } else if (++vadConsecutiveLowChunks_ >= vadHangoverChunks()) {
            vadSkipCount_ += 1;
            // A dropped chunk still takes up its time in the stream; without this step the tokens
            // after it would be timed too early. The frames are worked out from the samples, as
            // there is no encoder output to measure.
            absoluteFrameBase_ += static_cast<std::int64_t>(chunk.size()) / samplesPerFrame;
            return;
        }
    }

    const std::uint64_t preparationStart = platform::HostClock::absoluteNanoseconds();
    const PrefetchSlots held{prefetchedMel_,          prefetchedEncoded_,   prefetchedEncoderProj_,
                             prefetchedCacheChannel_, prefetchedCacheTime_, prefetchedCacheLen_};
    auto restoreSlots = [this, &held] {
        prefetchedMel_ = held.mel;
        prefetchedEncoded_ = held.encoded;
        prefetchedEncoderProj_ = held.encoderProj;
        prefetchedCacheChannel_ = held.cacheChannel;
        prefetchedCacheTime_ = held.cacheTime;
        prefetchedCacheLen_ = held.cacheLen;
    };
    // The encoding's caches and mel cache are committed with the decoder state, once the chunk is decoded.
    PreparedEncoding encoding{nullptr, nullptr, cacheChannel_, cacheTime_, cacheLen_, melCache_};
    const bool stateful = encoderState_ != nullptr;
    try {
        // The previous call already stored the caches that follow this chunk, so the values copied
        // into encoding above stand as they are. Emptying the slots keeps the chunk after this one
        // from taking the same encoding again.
        if (prefetchedEncoded_) {
            encoding.encoded = prefetchedEncoded_;
            encoding.encoderProj = prefetchedEncoderProj_;
            prefetchedEncoded_.reset();
            prefetchedEncoderProj_.reset();
            prefetchedMel_.reset();
            prepNanos_ += platform::HostClock::absoluteNanoseconds() - preparationStart;
        } else {
            std::shared_ptr<MultiArray> mel = prefetchedMel_;
            prefetchedMel_.reset();
            if (!mel) {
                mel = melExtractor_->melSpectrogram(chunk);
            }
            // Time up to here counts as preparation; joining the mel cache and running the encoder
            // count as encoding.
            const std::uint64_t encodingStart = platform::HostClock::absoluteNanoseconds();
            prepNanos_ += encodingStart - preparationStart;
            DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
                {"mel", prependMelCache(*mel)},
                {"mel_length", int32Scalar(config_.totalMelFrames)},
                {"cache_len", cacheLen_},
                {"prompt_id", int32Scalar(currentPromptId_)}});
            static const platform::PredictionOptions defaultOptions;
            const auto& options = encoderPredictionOptions_ ? *encoderPredictionOptions_ : defaultOptions;
            DictionaryFeatureProvider outputs;
            // A stateful encoder gets encoderState_ in place of the cache_channel and cache_time
            // arrays, while cache_len is passed both ways.
            if (stateful) {
                outputs = encoder_->prediction(inputs, *encoderState_, options);
            } else {
                inputs.set("cache_channel", platform::FeatureValue(cacheChannel_));
                inputs.set("cache_time", platform::FeatureValue(cacheTime_));
                outputs = encoder_->prediction(inputs, options);
                // A cache the model does not return keeps its earlier value, set when encoding was
                // built.
                if (auto channel = outputs.multiArray("cache_channel_out")) {
                    encoding.cacheChannel = channel;
                }
                if (auto time = outputs.multiArray("cache_time_out")) {
                    encoding.cacheTime = time;
                }
            }
            if (auto length = outputs.multiArray("cache_len_out")) {
                encoding.cacheLen = length;
            }
            encoding.encoded = outputs.multiArray("encoded");
            if (!encoding.encoded) {
                throw ASRError::processingFailed(Messages::encoderFailed);
            }
            // The projection is optional: without it, decodeFrames and the greedy loop choose a
            // path that works from encoded alone.
            encoding.encoderProj = outputs.multiArray("encoder_proj");
            encNanos_ += platform::HostClock::absoluteNanoseconds() - encodingStart;
            // Taken from the chunk's own mel, not from the joined array that went into the
            // encoder, and kept for the chunk that follows.
            encoding.melCache = extractMelCache(*mel);
        }
        // Checked inside the try, so that an encoding of the wrong shape, prepared or fresh, also
        // puts the slots back.
        requireReadableEncoding(encoding.encoded.get(), encoding.encoderProj.get());
    } catch (...) {
        restoreSlots();
        throw;
    }

    // The next chunk is encoded beside this one's decoding; it writes no field of the recognizer.
    std::future<std::optional<PreparedEncoding>> nextEncoding;
    // The task needs its caches as arrays, which a stateful encoder is not read for, and a mel
    // extractor of its own. A quiet next chunk is left alone because the gate may drop it: its
    // encoding would then stay in the slot and be taken for that of a later chunk. The environment
    // variable is looked up at each chunk and tested for being set, not for its value.
    if (nextChunkSamples && !stateful && !platform::Environment::get("SONQUA_DISABLE_TRIPLE_STAGE") &&
        prefetchMelExtractor_ && !(vadRmsThreshold() > 0 && isQuiet(*nextChunkSamples))) {
        // The task owns a copy of the samples and starts from this chunk's new caches, which are
        // not in the fields yet. Passing cacheChannel_ and its neighbours instead would encode the
        // next chunk as if this one had not been heard.
        NemotronNextChunkEncoder::Inputs inputs{
            std::vector<float>(nextChunkSamples->begin(), nextChunkSamples->end()),
            encoder_,
            encoding.cacheChannel,
            encoding.cacheTime,
            encoding.cacheLen,
            prefetchMelExtractor_,
            encoding.melCache,
            currentPromptId_,
            config_.totalMelFrames,
            config_.melFeatures,
            config_.preEncodeCache};
        nextEncoding = std::async(std::launch::async, [inputs = std::move(inputs)] {
            return NemotronNextChunkEncoder::encode(inputs);
        });
    }

    const std::uint64_t decodingStart = platform::HostClock::absoluteNanoseconds();
    const TranscriptMark mark = markTranscript();
    // Decoding moves this cursor and not the fields, so after a throw lastToken_, hState_ and
    // cState_ still describe the end of the chunk before.
    DecoderCursor cursor{lastToken_, hState_, cState_, {}};
    try {
        decodeFrames(*encoding.encoded, encoding.encoderProj.get(), cursor);
    } catch (...) {
        // The next chunk's encoding is waited for and dropped: a retry of this chunk starts afresh.
        if (nextEncoding.valid()) {
            // Waiting, unlike get, does not rethrow the task's own error, so the decoder's error
            // is the one the caller sees.
            nextEncoding.wait();
        }
        cutTranscriptBack(mark);
        restoreSlots();
        throw;
    }
    // These are stored before the prepared encoding is looked at: if that one failed, the next
    // chunk is encoded from exactly these caches.
    cacheChannel_ = encoding.cacheChannel;
    cacheTime_ = encoding.cacheTime;
    cacheLen_ = encoding.cacheLen;
    melCache_ = encoding.melCache;
    commitDecoding(cursor, decodingStart);

    if (nextEncoding.valid()) {
        std::optional<PreparedEncoding> next;
        try {
            next = nextEncoding.get();
        } catch (...) {
            // This chunk is decoded and reported; the next is simply encoded when it comes.
            logger_.warning("Next-chunk prefetch failed: " +
                            platform::errorDescription(std::current_exception()));
        }
        if (next) {
            // From here the caches stand one chunk ahead of the transcript and belong to the
            // encoding in the slots, so both must be kept, restored or cleared together. An empty
            // result leaves the caches of this chunk in place.
            prefetchedEncoded_ = next->encoded;
            prefetchedEncoderProj_ = next->encoderProj;
            cacheChannel_ = next->cacheChannel;
            cacheTime_ = next->cacheTime;
            cacheLen_ = next->cacheLen;
            melCache_ = next->melCache;
        }
    }
    // Moved after decoding, because appendTokenTiming adds the base to the frame number within the
    // chunk. With a base of 28 and 14 encoded frames, the next chunk starts at 42.
    absoluteFrameBase_ += static_cast<std::int64_t>(encoding.encoded->shape()[2]);
    processedChunks_ += 1;
}

// Blank rescue: loud spans of audio that decoded to no words are decoded a second time from a fresh
// model state, and the words that pass finds are spliced into the transcript at the span's place.

// What a second pass changes and gives back.
struct StreamingNemotronMultilingualAsrManager::RescueSavedState {
    // Pointers are saved, not the contents of the arrays, so giving the state back relies on the
    // pass putting new objects in the fields and not writing into the saved ones.
    std::shared_ptr<platform::MultiArray> cacheChannel;
    std::shared_ptr<platform::MultiArray> cacheTime;
    std::shared_ptr<platform::MultiArray> cacheLen;
    std::shared_ptr<platform::ModelState> encoderState;
    std::shared_ptr<platform::MultiArray> melCache;
    std::shared_ptr<platform::MultiArray> hState;
    std::shared_ptr<platform::MultiArray> cState;
    std::int32_t lastToken = 0;
    std::shared_ptr<platform::MultiArray> prefetchedMel;
    // An encoding prepared for the stream's next chunk may be waiting when a pass starts. It is
    // set aside with the caches that belong to it.
    std::shared_ptr<platform::MultiArray> prefetchedEncoded;
    std::shared_ptr<platform::MultiArray> prefetchedEncoderProj;
    std::shared_ptr<platform::MultiArray> prefetchedCacheChannel;
    std::shared_ptr<platform::MultiArray> prefetchedCacheTime;
    std::shared_ptr<platform::MultiArray> prefetchedCacheLen;
    std::int64_t absoluteFrameBase = 0;
    std::int64_t chunkCount = 0;
    std::int64_t processedChunks = 0;
    std::int64_t vadConsecutiveLowChunks = 0;
    std::function<void(const std::string&)> partialCallback;
};

bool StreamingNemotronMultilingualAsrManager::containsLexicalContent(std::string_view text) {
    return NemotronBlankRescue::containsLexicalContent(text);
}

bool StreamingNemotronMultilingualAsrManager::blankRescueEnabled() {
    // Looked up once, at the first call; changing the variable later has no effect on the running
    // process.
    static const bool enabled = NemotronMultilingualSwitches::blankRescueEnabled(
        platform::Environment::get("SONQUA_DISABLE_BLANK_RESCUE"));
    return enabled;
}

float StreamingNemotronMultilingualAsrManager::rescueRmsThreshold() {
    static const float threshold = NemotronMultilingualSwitches::rescueRmsThreshold(
        platform::Environment::get("SONQUA_RESCUE_RMS_THRESHOLD"));
    return threshold;
}

std::int64_t StreamingNemotronMultilingualAsrManager::detectedBlankSpanCount() const {
    std::lock_guard lock(mutex_);
    return blankRescue_.detectedSpanCount();
}

std::int64_t StreamingNemotronMultilingualAsrManager::blankRescueCount() const {
    std::lock_guard lock(mutex_);
    return blankRescue_.rescueCount();
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpans(std::span<const float> chunk,
                                                                std::int64_t chunkStartFrame) {
    std::lock_guard lock(mutex_);
    updateRescueSpansLocked(chunk, chunkStartFrame);
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescue() {
    std::lock_guard lock(mutex_);
    closeSpanAndMaybeRescueLocked();
}

void StreamingNemotronMultilingualAsrManager::updateRescueSpansLocked(std::span<const float> chunk,
                                                                      std::int64_t chunkStartFrame) {
    // The lambda uses the Locked form because mutex_ is already held by the caller.
    blankRescue_.track(chunk, chunkStartFrame, rescueRmsThreshold(),
                       [this] { closeSpanAndMaybeRescueLocked(); });
}

void StreamingNemotronMultilingualAsrManager::closeSpanAndMaybeRescueLocked() {
    // The timings so far go to close, and a second decoding runs when it returns a span.
    if (auto span = blankRescue_.close(accumulatedTokenTimings_)) {
        rescueDecode(*span);
    }
}

StreamingNemotronMultilingualAsrManager::RescueSavedState
StreamingNemotronMultilingualAsrManager::saveForRescue() const {
    // Filled by position, so the order must follow the members of RescueSavedState. Many
    // neighbours share a type, and a swapped pair would still compile.
    return {cacheChannel_,
            cacheTime_,
            cacheLen_,
            encoderState_,
            melCache_,
            hState_,
            cState_,
            lastToken_,
            prefetchedMel_,
            prefetchedEncoded_,
            prefetchedEncoderProj_,
            prefetchedCacheChannel_,
            prefetchedCacheTime_,
            prefetchedCacheLen_,
            absoluteFrameBase_,
            chunkCount_,
            processedChunks_,
            vadConsecutiveLowChunks_,
            partialCallback_};
}

// The transcript lists are not part of the saved state, so rescueDecode cuts them back itself. The
// time totals and vadSkipCount_ keep what the pass added.
void StreamingNemotronMultilingualAsrManager::restoreAfterRescue(const RescueSavedState& saved) {
    cacheChannel_ = saved.cacheChannel;
    cacheTime_ = saved.cacheTime;
    cacheLen_ = saved.cacheLen;
    encoderState_ = saved.encoderState;
    melCache_ = saved.melCache;
    hState_ = saved.hState;
    cState_ = saved.cState;
    lastToken_ = saved.lastToken;
    prefetchedMel_ = saved.prefetchedMel;
    prefetchedEncoded_ = saved.prefetchedEncoded;
    prefetchedEncoderProj_ = saved.prefetchedEncoderProj;
    prefetchedCacheChannel_ = saved.prefetchedCacheChannel;
    prefetchedCacheTime_ = saved.prefetchedCacheTime;
    prefetchedCacheLen_ = saved.prefetchedCacheLen;
    absoluteFrameBase_ = saved.absoluteFrameBase;
    chunkCount_ = saved.chunkCount;
    processedChunks_ = saved.processedChunks;
    vadConsecutiveLowChunks_ = saved.vadConsecutiveLowChunks;
    partialCallback_ = saved.partialCallback;
    blankRescue_.inPass = false;
}

// Runs the span through processChunk like a small stream of its own, lifts the new tokens off the
// end of the transcript, and merges them at the span's place once the stream's state is back.
void StreamingNemotronMultilingualAsrManager::rescueDecode(const NemotronBlankRescue::Span& span) {
    const std::int64_t chunk = config_.chunkSamples();
    // A chunk length below 1 could not serve as the divisor in the padding below.
    if (!encoder_ || chunk < 1 || !tokenizer_) {
        return;
    }
    const RescueSavedState saved = saveForRescue();
    const TranscriptMark mark = markTranscript();
    // Tokens of the pass sit at the end of the transcript until they are merged, so a partial text
    // sent meanwhile would show them in the wrong place.
    partialCallback_ = nullptr;
    blankRescue_.inPass = true;
    std::vector<std::int64_t> newIds;
    std::vector<TokenTiming> newTimings;
    try {
        resetModelStates();
        // The pass starts from a fresh state as the stream did: with the forced language tag when one is set.
        applyForcedPrefixLocked();
        // Makes the pass time its tokens from the span's place in the stream; a negative start
        // counts as 0.
        absoluteFrameBase_ = std::max<std::int64_t>(span.startFrame, 0);
        const auto chunkSize = static_cast<std::size_t>(chunk);
        std::vector<float> audio = span.audio;
        // Rounds up to whole chunks and adds one chunk of zeros, so the model hears silence after
        // the span. With chunks of 17920, 40000 samples round up to 53760 and become 71680, four
        // chunks; an exact multiple still gets the extra one.
        audio.resize((audio.size() + chunkSize - 1) / chunkSize * chunkSize + chunkSize, 0.0f);
        for (std::size_t offset = 0; offset < audio.size(); offset += chunkSize) {
            // No next chunk is announced, so the pass prepares no encoding that could be left in
            // the slots.
            processChunk(std::span<const float>(audio).subspan(offset, chunkSize), std::nullopt);
        }
        // Tags are left out because the merged words join a stream with its own tags.
        // appendTokenTiming skips tags too, so ids and timings of the pass stay in step.
        for (std::size_t i = mark.tokenIds; i < accumulatedTokenIds_.size(); ++i) {
            if (!config_.langTagTokenIds.contains(accumulatedTokenIds_[i])) {
                newIds.push_back(accumulatedTokenIds_[i]);
            }
        }
        newTimings.assign(accumulatedTokenTimings_.begin() + static_cast<std::ptrdiff_t>(mark.tokenTimings),
                          accumulatedTokenTimings_.end());
        // A token can come out in the padding, which lies after the span's end, so its time has to
        // be brought back.
        NemotronBlankRescue::clampToSpanEnd(newTimings, span.endFrame);
        accumulatedTokenIds_.resize(mark.tokenIds);
        accumulatedTokenTimings_.resize(mark.tokenTimings);
    } catch (...) {
        // A failing chunk takes back its own tokens in processChunk; those of the pass's earlier
        // chunks are removed here. The minimum keeps resize from adding empty entries if a list is
        // already shorter than the mark.
        accumulatedTokenIds_.resize(std::min(accumulatedTokenIds_.size(), mark.tokenIds));
        accumulatedTokenTimings_.resize(std::min(accumulatedTokenTimings_.size(), mark.tokenTimings));
        restoreAfterRescue(saved);
        throw;
    }
    // Comes before the report below, because it brings back partialCallback_, which was null
    // during the pass.
    restoreAfterRescue(saved);
    // The length is that of the span without its padding: 40000 samples are logged as 2.50.
    const std::string seconds = fmt::format("{:.2f}", static_cast<double>(span.audio.size()) / 16000.0);
    // One token with word content is enough to keep the result; an id the tokenizer does not know
    // counts as empty text.
    const bool lexical = std::any_of(newIds.begin(), newIds.end(), [this](std::int64_t id) {
        return containsLexicalContent(tokenizer_->rawToken(id).value_or(""));
    });
    if (!lexical) {
        logger_.info(fmt::format("Blank-span rescue found no lexical content in a {}s span at frame {}",
                                 seconds, span.startFrame));
        return;
    }
    // accumulatedTokenIds_ can hold language tags while the timings leave them out, so one index
    // need not mean the same token in both lists. The tag ids are passed along for that.
    blankRescue_.merge(accumulatedTokenIds_, accumulatedTokenTimings_, newIds, newTimings, span.startFrame,
                       config_.langTagTokenIds);
    logger_.info(fmt::format("Blank-span rescue recovered {} token(s) from a {}s span at frame {}",
                             newIds.size(), seconds, span.startFrame));
    // The whole text is sent, since the recovered words may stand before words that were already
    // reported.
    if (partialCallback_) {
        partialCallback_(tokenizer_->decode(accumulatedTokenIds_).text);
    }
}

// Works from its arguments and reads no field of a recognizer.
std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::prependMelCachePure(
    const MultiArray* melCache, const MultiArray& chunkMel, std::int64_t totalMelFrames,
    std::int64_t melFeatures, std::int64_t preEncodeCache) {
    return NemotronMelCache::prepend(melCache, chunkMel, totalMelFrames, melFeatures, preEncodeCache);
}

std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::extractMelCachePure(
    const MultiArray& chunkMel, std::int64_t melFeatures, std::int64_t preEncodeCache) {
    return NemotronMelCache::extract(chunkMel, melFeatures, preEncodeCache);
}

std::shared_ptr<MultiArray>
StreamingNemotronMultilingualAsrManager::prependMelCache(const MultiArray& chunkMel) const {
    return prependMelCachePure(melCache_.get(), chunkMel, config_.totalMelFrames, config_.melFeatures,
                               config_.preEncodeCache);
}

// Returns the new cache without storing it; processChunk puts it in melCache_ once the chunk is
// decoded.
std::shared_ptr<MultiArray>
StreamingNemotronMultilingualAsrManager::extractMelCache(const MultiArray& chunkMel) const {
    return extractMelCachePure(chunkMel, config_.melFeatures, config_.preEncodeCache);
}

} // namespace sonqua
