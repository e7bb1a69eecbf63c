#include <future>

#include <fmt/format.h>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Foundation/HostClock.h"
#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoudness.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"

// One chunk of audio: the speech gate, the encoder with its caches, the next chunk's encoding
// prepared beside the decoding, the decoding and the commit.
namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;
namespace Messages = NemotronMultilingualDecoderMessages;

namespace {

// 1280 samples at 16 kHz: one encoder frame, one rescue window.
constexpr std::int64_t samplesPerFrame = 1280;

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

// What the next chunk's encoding works on: its own copies and shared, unwritten objects only.
struct StreamingNemotronMultilingualAsrManager::NextChunkInputs {
    std::vector<float> samples;
    std::shared_ptr<platform::Model> encoder;
    std::shared_ptr<MultiArray> cacheChannel;
    std::shared_ptr<MultiArray> cacheTime;
    std::shared_ptr<MultiArray> cacheLen;
    std::shared_ptr<NemotronMelExtractor> melExtractor;
    std::shared_ptr<MultiArray> melCache;
    std::int32_t promptId = 0;
    std::int64_t totalMelFrames = 0;
    std::int64_t melFeatures = 0;
    std::int64_t preEncodeCache = 0;
};

void StreamingNemotronMultilingualAsrManager::decodeChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    std::lock_guard lock(mutex_);
    decodeChunkLocked(chunk, nextChunkSamples);
}

void StreamingNemotronMultilingualAsrManager::decodeChunkLocked(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    if (!blankRescueEnabled() || !(rescueRmsThreshold() > 0) || inBlankRescue_) {
        processChunk(chunk, nextChunkSamples);
        return;
    }
    const std::int64_t startFrame = rescueFrameCursor_;
    processChunk(chunk, nextChunkSamples);
    rescueFrameCursor_ += static_cast<std::int64_t>(chunk.size()) / samplesPerFrame;
    updateRescueSpansLocked(chunk, startFrame);
}

bool StreamingNemotronMultilingualAsrManager::isQuiet(std::span<const float> samples) const {
    // A loudness that is not a number is no quiet.
    return samples.empty() || multilingualRms(samples) < vadRmsThreshold();
}

void StreamingNemotronMultilingualAsrManager::processChunk(
    std::span<const float> chunk, std::optional<std::span<const float>> nextChunkSamples) {
    if (!melExtractor_ || !encoder_ || !cacheChannel_ || !cacheTime_ || !cacheLen_ || !hState_ || !cState_ ||
        !tokenizer_) {
        throw ASRError::notInitialized();
    }
    chunkCount_ += 1;
    if (vadRmsThreshold() > 0) {
        if (!isQuiet(chunk)) {
            vadConsecutiveLowChunks_ = 0;
        } else if (++vadConsecutiveLowChunks_ >= vadHangoverChunks()) {
            vadSkipCount_ += 1;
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
            if (stateful) {
                outputs = encoder_->prediction(inputs, *encoderState_, options);
            } else {
                inputs.set("cache_channel", platform::FeatureValue(cacheChannel_));
                inputs.set("cache_time", platform::FeatureValue(cacheTime_));
                outputs = encoder_->prediction(inputs, options);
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
            encoding.encoderProj = outputs.multiArray("encoder_proj");
            encNanos_ += platform::HostClock::absoluteNanoseconds() - encodingStart;
            encoding.melCache = extractMelCache(*mel);
        }
        requireReadableEncoding(encoding.encoded.get(), encoding.encoderProj.get());
    } catch (...) {
        restoreSlots();
        throw;
    }

    // The next chunk is encoded beside this one's decoding; it writes no field of the recognizer.
    std::future<std::optional<PreparedEncoding>> nextEncoding;
    if (nextChunkSamples && !stateful && !platform::Environment::get("SONQUA_DISABLE_TRIPLE_STAGE") &&
        prefetchMelExtractor_ && !(vadRmsThreshold() > 0 && isQuiet(*nextChunkSamples))) {
        NextChunkInputs inputs{std::vector<float>(nextChunkSamples->begin(), nextChunkSamples->end()),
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
        nextEncoding =
            std::async(std::launch::async, [inputs = std::move(inputs)] { return encodeNextChunk(inputs); });
    }

    const std::uint64_t decodingStart = platform::HostClock::absoluteNanoseconds();
    const TranscriptMark mark = markTranscript();
    DecoderCursor cursor{lastToken_, hState_, cState_, {}};
    try {
        decodeFrames(*encoding.encoded, encoding.encoderProj.get(), cursor);
    } catch (...) {
        // The next chunk's encoding is waited for and dropped: a retry of this chunk starts afresh.
        if (nextEncoding.valid()) {
            nextEncoding.wait();
        }
        cutTranscriptBack(mark);
        restoreSlots();
        throw;
    }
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
            prefetchedEncoded_ = next->encoded;
            prefetchedEncoderProj_ = next->encoderProj;
            cacheChannel_ = next->cacheChannel;
            cacheTime_ = next->cacheTime;
            cacheLen_ = next->cacheLen;
            melCache_ = next->melCache;
        }
    }
    absoluteFrameBase_ += static_cast<std::int64_t>(encoding.encoded->shape()[2]);
    processedChunks_ += 1;
}

std::optional<StreamingNemotronMultilingualAsrManager::PreparedEncoding>
StreamingNemotronMultilingualAsrManager::encodeNextChunk(const NextChunkInputs& inputs) {
    const auto mel = inputs.melExtractor->melSpectrogram(inputs.samples);
    DictionaryFeatureProvider features(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", prependMelCachePure(inputs.melCache.get(), *mel, inputs.totalMelFrames, inputs.melFeatures,
                                    inputs.preEncodeCache)},
        {"mel_length", int32Scalar(inputs.totalMelFrames)},
        {"cache_channel", inputs.cacheChannel},
        {"cache_time", inputs.cacheTime},
        {"cache_len", inputs.cacheLen},
        {"prompt_id", int32Scalar(inputs.promptId)}});
    const auto outputs = inputs.encoder->prediction(features);
    PreparedEncoding next;
    next.encoded = outputs.multiArray("encoded");
    next.encoderProj = outputs.multiArray("encoder_proj");
    next.cacheChannel = outputs.multiArray("cache_channel_out");
    next.cacheTime = outputs.multiArray("cache_time_out");
    next.cacheLen = outputs.multiArray("cache_len_out");
    if (!next.encoded || !next.cacheChannel || !next.cacheTime || !next.cacheLen) {
        return std::nullopt;
    }
    next.melCache = extractMelCachePure(*mel, inputs.melFeatures, inputs.preEncodeCache);
    return next;
}

} // namespace sonqua
