#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace platform {

class AudioDecoding;

// Decodes any audio file the codec library reads into planar 32-bit floats at the file's own rate and
// channel count, from the start, with encoder priming and padding removed so that the frames read are
// the frames the file declares.
class AudioFileDecoder {
public:
    // Throws FileError when the file cannot be opened, MediaError when it holds no decodable audio or
    // the codecs cannot be loaded (codecsUnavailable).
    explicit AudioFileDecoder(const std::filesystem::path& path);
    ~AudioFileDecoder();
    AudioFileDecoder(const AudioFileDecoder&) = delete;
    AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

    double sampleRate() const;
    std::int64_t channelCount() const;
    // The length in frames the container declares, or estimates from its duration; absent when it
    // says nothing. Reading goes on to the decoder's end either way.
    std::optional<std::int64_t> estimatedFrameCount() const;

    // Reads up to `frames` frames into `channels` (one pointer per channel); fewer only at the end of
    // the file, 0 once it is exhausted. Throws MediaError on a decoding failure.
    std::int64_t read(float* const* channels, std::int64_t frames);
    // Decodes and discards every frame left and returns how many there were: from a new decoder, the
    // file's exact length whatever its container declares. Throws MediaError on a decoding failure.
    std::int64_t skipToEnd();

private:
    std::unique_ptr<AudioDecoding> decoding_;
};

} // namespace platform
