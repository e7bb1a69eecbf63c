#include "Platform/Media/AudioFileDecoder.h"

#include "Platform/Media/MediaCodecs.h"

namespace platform {

AudioFileDecoder::AudioFileDecoder(const std::filesystem::path& path)
    : decoding_(MediaCodecs::shared().openDecoder(path)) {}

AudioFileDecoder::~AudioFileDecoder() = default;

double AudioFileDecoder::sampleRate() const {
    return decoding_->sampleRate();
}

std::int64_t AudioFileDecoder::channelCount() const {
    return decoding_->channelCount();
}

std::optional<std::int64_t> AudioFileDecoder::estimatedFrameCount() const {
    return decoding_->estimatedFrameCount();
}

std::int64_t AudioFileDecoder::read(float* const* channels, std::int64_t frames) {
    return decoding_->read(channels, frames);
}

std::int64_t AudioFileDecoder::skipToEnd() {
    return decoding_->skipToEnd();
}

} // namespace platform
