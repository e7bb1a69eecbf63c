/*
 * Turns audio chunks into encoder output while keeping the caches that link one chunk to the next.
 * adopt() must be followed by resetCarried() before encode() can run. encode() returns the caches
 * that follow the chunk inside its result, and commit() makes them current. Meanwhile startNext()
 * can encode the following chunk on a worker thread from that same uncommitted result;
 * adoptPrepared() then stores its output, and the next encode() hands it out without running the
 * model.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualChunkEncoder.h"

#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoderMessages.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualPredictionOptions.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Wraps a number as the one-element int32 array the model takes. Going through double loses
// nothing, since a double holds every int32 exactly.
std::shared_ptr<MultiArray> encoderScalar(std::int64_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->setNumber(0, static_cast<double>(value));
    return array;
}

} // namespace

void NemotronMultilingualChunkEncoder::adopt(std::shared_ptr<platform::Model> newEncoder,
                                             std::int64_t melFeatures) {
    const auto bands = static_cast<int>(melFeatures);
    // One front end serves encode() and the other the worker of startNext(), so the two threads
    // never work on the same extractor.
    melExtractor = std::make_shared<NemotronMelExtractor>(bands);
    prefetchMelExtractor = std::make_shared<NemotronMelExtractor>(bands);
    encoder = std::move(newEncoder);
    options = NemotronMultilingualPredictionOptions::make(encoder.get());
    // A state made by the previous encoder must not reach the new one. The caches are left as they
    // are, so resetCarried() has to follow.
    carried.encoderState.reset();
}

void NemotronMultilingualChunkEncoder::release() {
    melExtractor.reset();
    prefetchMelExtractor.reset();
    encoder.reset();
    carried.cacheChannel.reset();
    carried.cacheTime.reset();
    carried.cacheLen.reset();
    carried.melCache.reset();
}

void NemotronMultilingualChunkEncoder::resetCarried(const NemotronMultilingualStreamingConfig& config) {
    const auto caches =
        EncoderCacheManager::createInitialCaches({config.cacheChannelShape, config.cacheTimeShape, {1}});
    carried.cacheChannel = caches.channel;
    carried.cacheTime = caches.time;
    carried.cacheLen = caches.len;
    // For an encoder without declared state the pointer stays null, and that null is what makes
    // encode() pass the channel and time caches as inputs and lets startNext() work ahead.
    if (encoder && !encoder->modelDescription().stateDescriptionsByName.empty()) {
        carried.encoderState = encoder->makeState();
    }
    carried.cacheLen->setNumber(0, 1);
    // Anything prepared ahead belongs to the old stream; left here, it would be handed out as the
    // encoding of the new stream's first chunk.
    carried.melCache.reset();
    carried.prefetchedMel.reset();
    carried.prefetchedEncoded.reset();
    carried.prefetchedEncoderProj.reset();
    carried.prefetchedCacheChannel.reset();
    carried.prefetchedCacheTime.reset();
    carried.prefetchedCacheLen.reset();
}

// The mel cache and the encoder state are not asked for: the first chunk has no mel cache, and an
// encoder without declared state has no state.
bool NemotronMultilingualChunkEncoder::ready() const {
    return melExtractor && encoder && carried.cacheChannel && carried.cacheTime && carried.cacheLen;
}

NemotronMultilingualChunkEncoder::Encoding
NemotronMultilingualChunkEncoder::encode(std::span<const float> chunk,
                                         const NemotronMultilingualStreamingConfig& config,
                                         std::int32_t promptId, Timing& timing) {
    const std::uint64_t preparationStart = platform::HostClock::absoluteNanoseconds();
    // The result starts with the carried caches as its own, so a cache the model does not return
    // keeps its last value instead of becoming null.
    Encoding encoding{nullptr,           nullptr,          carried.cacheChannel,
                      carried.cacheTime, carried.cacheLen, carried.melCache};
    // adoptPrepared() has already moved the carried caches past this chunk, so they are returned
    // unchanged and a later commit() alters nothing. The samples are not compared with those given
    // to startNext(), so the caller must pass the same audio to both.
    if (carried.prefetchedEncoded) {
        encoding.encoded = std::move(carried.prefetchedEncoded);
        encoding.encoderProj = std::move(carried.prefetchedEncoderProj);
        carried.prefetchedEncoded.reset();
        carried.prefetchedEncoderProj.reset();
        carried.prefetchedMel.reset();
        timing.preparation += platform::HostClock::absoluteNanoseconds() - preparationStart;
        return encoding;
    }
    // A mel prepared ahead is used once and then cleared, so the following chunk cannot pick it up
    // again.
    std::shared_ptr<MultiArray> mel = std::move(carried.prefetchedMel);
    carried.prefetchedMel.reset();
    if (!mel) {
        mel = melExtractor->melSpectrogram(chunk);
    }
    const std::uint64_t encodingStart = platform::HostClock::absoluteNanoseconds();
    timing.preparation += encodingStart - preparationStart;
    DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", NemotronMelCache::prepend(carried.melCache.get(), *mel, config.totalMelFrames,
                                          config.melFeatures, config.preEncodeCache)},
        {"mel_length", encoderScalar(config.totalMelFrames)},
        {"cache_len", carried.cacheLen},
        {"prompt_id", encoderScalar(promptId)}});
    static const platform::PredictionOptions defaultOptions;
    const auto& chosen = options ? *options : defaultOptions;
    DictionaryFeatureProvider outputs;
    // A stateful encoder holds its channel and time context in the state object, so those two
    // caches are neither sent nor read back; cache_len goes both ways in either case.
    if (carried.encoderState) {
        outputs = encoder->prediction(inputs, *carried.encoderState, chosen);
    } else {
        inputs.set("cache_channel", platform::FeatureValue(carried.cacheChannel));
        inputs.set("cache_time", platform::FeatureValue(carried.cacheTime));
        outputs = encoder->prediction(inputs, chosen);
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
        throw ASRError::processingFailed(NemotronMultilingualDecoderMessages::encoderFailed);
    }
    // Optional, unlike "encoded": without it the pointer is null and the caller has to decode from
    // the encoded frames alone.
    encoding.encoderProj = outputs.multiArray("encoder_proj");
    timing.encoding += platform::HostClock::absoluteNanoseconds() - encodingStart;
    // Taken from the chunk's own mel, not from the joined input, so frames of the older cache are
    // never carried a second time.
    encoding.melCache = NemotronMelCache::extract(*mel, config.melFeatures, config.preEncodeCache);
    return encoding;
}

std::future<std::optional<NemotronMultilingualChunkEncoder::Encoding>>
NemotronMultilingualChunkEncoder::startNext(std::span<const float> samples, const Encoding& current,
                                            const NemotronMultilingualStreamingConfig& config,
                                            std::int32_t promptId) const {
    // The empty future has valid() false, which callers must test before wait() or get(). A
    // stateful encoder is left out because running ahead would use the one state the current chunk
    // also depends on.
    if (carried.encoderState || !prefetchMelExtractor ||
        platform::Environment::get("SONQUA_DISABLE_TRIPLE_STAGE")) {
        return {};
    }
    // The samples are copied because the caller's span may end before the worker does. The caches
    // come from `current`, not from `carried`, which still stands before the current chunk at this
    // point.
    NemotronNextChunkEncoder::Inputs inputs{std::vector<float>(samples.begin(), samples.end()),
                                            encoder,
                                            current.cacheChannel,
                                            current.cacheTime,
                                            current.cacheLen,
                                            prefetchMelExtractor,
                                            current.melCache,
                                            promptId,
                                            config.totalMelFrames,
                                            config.melFeatures,
                                            config.preEncodeCache};
    // It works on its own copies and on objects nothing writes while it runs.
    return std::async(std::launch::async,
                      [inputs = std::move(inputs)] { return NemotronNextChunkEncoder::encode(inputs); });
}

// Call it only once the chunk has decoded: until then the carried caches are what a retry starts
// from.
void NemotronMultilingualChunkEncoder::commit(const Encoding& encoding) {
    carried.cacheChannel = encoding.cacheChannel;
    carried.cacheTime = encoding.cacheTime;
    carried.cacheLen = encoding.cacheLen;
    carried.melCache = encoding.melCache;
}

// Must come after the commit() of the current chunk, which would otherwise set the caches back by
// one chunk. From here on the caches are one chunk ahead and fit only together with the prepared
// encoding.
void NemotronMultilingualChunkEncoder::adoptPrepared(const Encoding& next) {
    carried.prefetchedEncoded = next.encoded;
    carried.prefetchedEncoderProj = next.encoderProj;
    commit(next);
}

// Of what is prepared ahead, only the encoded array is passed on, not its projection.
void NemotronMultilingualChunkEncoder::describe(NemotronMultilingualManagerSnapshot& snapshot) const {
    snapshot.encoder = encoder;
    snapshot.encoderPredictionOptions = options;
    snapshot.melExtractor = melExtractor;
    snapshot.prefetchMelExtractor = prefetchMelExtractor;
    snapshot.encoderState = carried.encoderState;
    snapshot.cacheChannel = carried.cacheChannel;
    snapshot.cacheTime = carried.cacheTime;
    snapshot.cacheLen = carried.cacheLen;
    snapshot.melCache = carried.melCache;
    snapshot.prefetchedEncoded = carried.prefetchedEncoded;
}

} // namespace sonqua
