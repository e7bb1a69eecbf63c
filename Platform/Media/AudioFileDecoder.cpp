/*
 * Chooses a decoder when the file is opened and forwards each later call to it. PCMWaveDecoding is
 * tried first, and a null result hands the file to MediaCodecs, so a file the first one accepts
 * does not need the codec library.
 */
#include "Platform/Media/AudioFileDecoder.h"

#include "Platform/Media/MediaCodecs.h"
#include "Platform/Media/PCMWaveDecoding.h"

namespace platform {

namespace {

std::unique_ptr<AudioDecoding> openDecoding(const std::filesystem::path& path) {
    if (std::unique_ptr<AudioDecoding> wave = PCMWaveDecoding::open(path)) {
        return wave;
    }
    return MediaCodecs::shared().openDecoder(path);
}

} // namespace

AudioFileDecoder::AudioFileDecoder(const std::filesystem::path& path) : decoding_(openDecoding(path)) {}

// Defined here because the header only forward-declares AudioDecoding, and unique_ptr needs the
// full type to delete it.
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
