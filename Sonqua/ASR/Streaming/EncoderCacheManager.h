#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <string>

#include "Platform/ML/MultiArray.h"

namespace platform {
class FeatureProvider;
}

namespace sonqua {

// The zero caches a cache-aware streaming encoder takes on its first call.
class EncoderCacheManager {
public:
    EncoderCacheManager() = delete;

    // Shapes of the channel (attention) cache, the time (convolution) cache and the cache length.
    struct CacheConfig {
        std::vector<std::int64_t> channelShape;
        std::vector<std::int64_t> timeShape;
        std::vector<std::int64_t> lenShape;
    };

    struct Caches {
        std::shared_ptr<platform::MultiArray> channel;
        std::shared_ptr<platform::MultiArray> time;
        std::shared_ptr<platform::MultiArray> len;
    };

    // A new array of that shape and type, every element 0. Throws platform::MultiArrayError for a
    // negative size or an array too large to make.
    static std::shared_ptr<platform::MultiArray> createZeroArray(std::span<const std::int64_t> shape,
                                                                 platform::MultiArrayDataType dataType);
    // Float32 zeros of the channel and time shapes and Int32 zeros of the length shape, made in that
    // order; the first that cannot be made throws.
    static Caches createInitialCaches(const CacheConfig& config);
    // The updated caches among a prediction's outputs: each the array of its named output, or null
    // when the outputs lack it.
    static Caches extractCachesFromOutput(const platform::FeatureProvider& output,
                                          const std::string& channelKey, const std::string& timeKey,
                                          const std::string& lenKey);
};

} // namespace sonqua
