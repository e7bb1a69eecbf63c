#pragma once

#include <filesystem>
#include <memory>
#include <span>

namespace platform {
class AudioFileEncoder;
}

namespace tamsel {

// Encodes 16 kHz mono float samples to AAC (32 kbit/s) in an m4a that reads back exactly the frames
// written (platform::AudioFileEncoder), reporting the codec library's failures as AudioFileError.
class M4aWriter {
public:
    // Creates or replaces the file with owner-only permissions, never through a symbolic link.
    // Throws platform::FileError or AudioFileError.
    explicit M4aWriter(const std::filesystem::path& path);
    // Abandons an unfinished file as it stands.
    ~M4aWriter();
    M4aWriter(const M4aWriter&) = delete;
    M4aWriter& operator=(const M4aWriter&) = delete;

    void write(std::span<const float> samples);
    // Encodes what is left, completes the container and closes the file.
    void finish();

private:
    std::unique_ptr<platform::AudioFileEncoder> encoder_;
};

} // namespace tamsel
