/*
 * Rounds a frame count up to an encoder length: 200 gives 256, while 2000 gives 1800.
 */
#include "Sonqua/ASR/Paraformer/ParaformerConfig.h"

namespace sonqua {

std::size_t ParaformerConfig::pickEncoderBucket(std::size_t frames) {
    // The first match is the smallest because the buckets are in ascending order.
    for (const std::size_t bucket : encoderBuckets) {
        if (bucket >= frames) {
            return bucket;
        }
    }
    return encoderBuckets.back();
}

} // namespace sonqua
