#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace platform {

class AudioEncoding;

// Encodes mono float samples to AAC (the codec library's native encoder) in an MP4 container ("m4a")
// whose edit list trims the encoder's priming and padding, so a decoder reads back exactly the frames
// written.
class AudioFileEncoder {
public:
    // Creates or replaces the file with owner-only permissions, never through a symbolic link.
    // Throws FileError, or MediaError when the codec library refuses or cannot be loaded
    // (codecsUnavailable).
    AudioFileEncoder(const std::filesystem::path& path, int sampleRate, std::int64_t bitRate);
    // Abandons an unfinished file as it stands.
    ~AudioFileEncoder();
    AudioFileEncoder(const AudioFileEncoder&) = delete;
    AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

    // Throws MediaError, or the FileError of a failed write.
    void write(std::span<const float> samples);
    // Encodes what is left, completes the container and closes the file. Throws as write() does.
    void finish();

private:
    std::unique_ptr<AudioEncoding> encoding_;
};

} // namespace platform
