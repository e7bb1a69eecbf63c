#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace platform {
class AudioFileDecoder;
}

namespace tamsel {

// Decodes any audio file the codec library reads into planar 32-bit floats at the file's own rate and
// channel count, from the start, with encoder priming and padding removed so that the frames read are
// the frames the file declares.
class AudioFileReader {
public:
    // Throws platform::FileError when the file cannot be opened, AudioFileError when it holds no
    // decodable audio.
    explicit AudioFileReader(const std::filesystem::path& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    double sampleRate() const;
    std::int64_t channelCount() const;

    // Reads up to `frames` frames into `channels` (one pointer per channel); fewer only at the end of
    // the file, 0 once it is exhausted. Throws AudioFileError on a decoding failure.
    std::int64_t read(float* const* channels, std::int64_t frames);

private:
    std::unique_ptr<platform::AudioFileDecoder> decoder_;
};

} // namespace tamsel
