/*
 * Declares an AudioDecoding implementation over libavformat and libavcodec whose library types
 * stay behind a private State, so that code including it needs none of their headers.
 */
#pragma once

#include <filesystem>
#include <memory>

#include "Platform/Media/MediaCodecs.h"

namespace platform::ffmpeg_support {

// AudioFileDecoder's work, on the codec library.
class FFmpegAudioDecoder final : public AudioDecoding {
public:
    explicit FFmpegAudioDecoder(const std::filesystem::path& path);
    // Defined in the source file, where State is complete, as destroying the unique_ptr requires.
    ~FFmpegAudioDecoder() override;
    FFmpegAudioDecoder(const FFmpegAudioDecoder&) = delete;
    FFmpegAudioDecoder& operator=(const FFmpegAudioDecoder&) = delete;

    double sampleRate() const override;
    std::int64_t channelCount() const override;
    std::optional<std::int64_t> estimatedFrameCount() const override;
    std::int64_t read(float* const* channels, std::int64_t frames) override;
    std::int64_t skipToEnd() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform::ffmpeg_support
