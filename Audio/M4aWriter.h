#pragma once

#include <filesystem>
#include <memory>
#include <span>

namespace tamsel {

// Encodes 16 kHz mono float samples to AAC (the codec library's native encoder, 32 kbit/s) in an MP4
// container whose edit list trims the encoder's priming and padding, so a decoder reads back exactly
// the frames written.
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
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tamsel
