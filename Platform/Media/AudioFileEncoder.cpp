/*
 * Forwards each call to an encoder obtained from the shared MediaCodecs; the destructor sits here
 * because deleting an AudioEncoding needs its full type, which the header lacks.
 */
#include "Platform/Media/AudioFileEncoder.h"

#include "Platform/Media/MediaCodecs.h"

namespace platform {

AudioFileEncoder::AudioFileEncoder(const std::filesystem::path& path, int sampleRate, std::int64_t bitRate)
    : encoding_(MediaCodecs::shared().createEncoder(path, sampleRate, bitRate)) {}

AudioFileEncoder::~AudioFileEncoder() = default;

void AudioFileEncoder::write(std::span<const float> samples) {
    encoding_->write(samples);
}

void AudioFileEncoder::finish() {
    encoding_->finish();
}

} // namespace platform
