/*
 * Declares an AudioEncoding implementation that writes mono samples as AAC in an MP4 file, with
 * the library's types hidden in State.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "Platform/Media/MediaCodecs.h"

namespace platform::ffmpeg_support {

// AudioFileEncoder's work, on the codec library.
class FFmpegAudioEncoder final : public AudioEncoding {
public:
    FFmpegAudioEncoder(const std::filesystem::path& path, int sampleRate, std::int64_t bitRate);
    // Does not finish the file: without an earlier finish() it lacks its trailer.
    ~FFmpegAudioEncoder() override;
    FFmpegAudioEncoder(const FFmpegAudioEncoder&) = delete;
    FFmpegAudioEncoder& operator=(const FFmpegAudioEncoder&) = delete;

    void write(std::span<const float> samples) override;
    void finish() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform::ffmpeg_support
