/*
 * Rounds a frame count up to a bucket, 129 to 256; buckets must stay ascending.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceConfig.h"

namespace sonqua {

std::size_t SenseVoiceConfig::pickBucket(std::size_t frames) {
    for (const std::size_t bucket : buckets) {
        if (bucket >= frames) {
            return bucket;
        }
    }
    return buckets.back();
}

} // namespace sonqua
