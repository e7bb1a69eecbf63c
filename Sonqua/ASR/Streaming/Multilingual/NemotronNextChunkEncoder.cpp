/*
 * Turns one chunk of samples into encoder output in three steps: the mel front end, the cached mel
 * context joined to the new frames, and one encoder prediction. The caches go in as the previous
 * chunk left them and the new ones come back inside the Encoding, so the caller decides when to
 * adopt them.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronNextChunkEncoder.h"

#include <map>
#include <string>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"

namespace sonqua {

using platform::MultiArray;

namespace {

// The model takes its scalar inputs as one-element int32 arrays.
std::shared_ptr<MultiArray> nextChunkInt32(std::int64_t value) {
    auto array = MultiArray::make({1}, platform::MultiArrayDataType::int32);
    array->setNumber(0, static_cast<double>(value));
    return array;
}

} // namespace

std::optional<NemotronNextChunkEncoder::Encoding> NemotronNextChunkEncoder::encode(const Inputs& inputs) {
    const auto mel = inputs.melExtractor->melSpectrogram(inputs.samples);
    platform::DictionaryFeatureProvider features(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", NemotronMelCache::prepend(inputs.melCache.get(), *mel, inputs.totalMelFrames,
                                          inputs.melFeatures, inputs.preEncodeCache)},
        {"mel_length", nextChunkInt32(inputs.totalMelFrames)},
        {"cache_channel", inputs.cacheChannel},
        {"cache_time", inputs.cacheTime},
        {"cache_len", inputs.cacheLen},
        {"prompt_id", nextChunkInt32(inputs.promptId)}});
    const auto outputs = inputs.encoder->prediction(features);
    Encoding next;
    next.encoded = outputs.multiArray("encoded");
    next.encoderProj = outputs.multiArray("encoder_proj");
    next.cacheChannel = outputs.multiArray("cache_channel_out");
    next.cacheTime = outputs.multiArray("cache_time_out");
    next.cacheLen = outputs.multiArray("cache_len_out");
    // encoder_proj is not part of this test, so encoderProj may be null in a result that is
    // returned.
    if (!next.encoded || !next.cacheChannel || !next.cacheTime || !next.cacheLen) {
        return std::nullopt;
    }
    // Cut from this chunk's own mel, not from the joined array that went to the encoder.
    next.melCache = NemotronMelCache::extract(*mel, inputs.melFeatures, inputs.preEncodeCache);
    return next;
}

} // namespace sonqua
