/*
 * Makes a streaming encoder's zero-filled first caches and later picks their successors out of its
 * outputs. The caller passes each set back on the next call; nothing is stored here.
 */
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArrayError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

std::shared_ptr<MultiArray> EncoderCacheManager::createZeroArray(std::span<const std::int64_t> shape,
                                                                 MultiArrayDataType dataType) {
    std::vector<std::size_t> sizes;
    sizes.reserve(shape.size());
    for (std::int64_t size : shape) {
        // A negative size has to be caught before the cast, which would turn -1 into the largest
        // size_t. A size of 0 passes on to MultiArray::make.
        if (size < 0) {
            throw platform::MultiArrayError::invalidShape({});
        }
        sizes.push_back(static_cast<std::size_t>(size));
    }
    return MultiArray::make(std::move(sizes), dataType);
}

EncoderCacheManager::Caches EncoderCacheManager::createInitialCaches(const CacheConfig& config) {
    Caches caches;
    caches.channel = createZeroArray(config.channelShape, MultiArrayDataType::float32);
    caches.time = createZeroArray(config.timeShape, MultiArrayDataType::float32);
    caches.len = createZeroArray(config.lenShape, MultiArrayDataType::int32);
    return caches;
}

EncoderCacheManager::Caches
EncoderCacheManager::extractCachesFromOutput(const platform::FeatureProvider& output,
                                             const std::string& channelKey, const std::string& timeKey,
                                             const std::string& lenKey) {
    // Missing names are not reported here, so the caller must test each pointer before using it.
    return {output.multiArray(channelKey), output.multiArray(timeKey), output.multiArray(lenKey)};
}

} // namespace sonqua
