// The codec module's entry point: MediaCodecs over the codec library.
#include "Platform/Media/FFmpeg/FFmpegAudioDecoder.h"
#include "Platform/Media/FFmpeg/FFmpegAudioEncoder.h"
#include "Platform/Media/MediaCodecs.h"

namespace {

// A plain function, since MediaCodecs holds function pointers; an exception from the constructor
// reaches the caller.
std::unique_ptr<platform::AudioDecoding> openDecoder(const std::filesystem::path& path) {
    return std::make_unique<platform::ffmpeg_support::FFmpegAudioDecoder>(path);
}

std::unique_ptr<platform::AudioEncoding> createEncoder(const std::filesystem::path& path, int sampleRate,
                                                       std::int64_t bitRate) {
    return std::make_unique<platform::ffmpeg_support::FFmpegAudioEncoder>(path, sampleRate, bitRate);
}

} // namespace

// C linkage keeps the name unmangled for lookup by string, and default visibility exports it even
// when the build hides symbols.
extern "C" __attribute__((visibility("default"))) const platform::MediaCodecs* tamsel_media_codecs() {
    // Static, so the returned pointer stays valid after the call.
    static const platform::MediaCodecs codecs{&openDecoder, &createEncoder};
    return &codecs;
}
