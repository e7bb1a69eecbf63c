/*
 * Forwards to the platform decoder and rethrows its media errors from opening and reading as
 * AudioFileError.
 */
#include "Audio/Files/AudioFileReader.h"

#include "Audio/Files/AudioFileError.h"
#include "Platform/Media/AudioFileDecoder.h"

namespace tamsel {

AudioFileReader::AudioFileReader(const std::filesystem::path& path)
    : decoder_(reportingAudioFileErrors([&] { return std::make_unique<platform::AudioFileDecoder>(path); })) {
}

// Defined here because the header only forward-declares the decoder, and destroying the unique_ptr
// needs the complete type.
AudioFileReader::~AudioFileReader() = default;

double AudioFileReader::sampleRate() const {
    return decoder_->sampleRate();
}

std::int64_t AudioFileReader::channelCount() const {
    return decoder_->channelCount();
}

std::int64_t AudioFileReader::read(float* const* channels, std::int64_t frames) {
    return reportingAudioFileErrors([&] { return decoder_->read(channels, frames); });
}

} // namespace tamsel
