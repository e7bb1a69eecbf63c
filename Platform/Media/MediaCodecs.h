#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace platform {

// One audio file being decoded; see AudioFileDecoder.
class AudioDecoding {
public:
    virtual ~AudioDecoding() = default;
    virtual double sampleRate() const = 0;
    virtual std::int64_t channelCount() const = 0;
    virtual std::optional<std::int64_t> estimatedFrameCount() const = 0;
    virtual std::int64_t read(float* const* channels, std::int64_t frames) = 0;
    virtual std::int64_t skipToEnd() = 0;
};

// One audio file being encoded; see AudioFileEncoder.
class AudioEncoding {
public:
    virtual ~AudioEncoding() = default;
    virtual void write(std::span<const float> samples) = 0;
    virtual void finish() = 0;
};

// The codec library's decoders and encoders. They live in a module of their own, opened the first time
// a file is decoded or encoded: the library brings about a hundred shared libraries with it, which a
// program would otherwise map at every start, whether it ever touches an audio file or not.
struct MediaCodecs {
    // Throw as AudioFileDecoder's and AudioFileEncoder's constructors do.
    std::unique_ptr<AudioDecoding> (*openDecoder)(const std::filesystem::path& path);
    std::unique_ptr<AudioEncoding> (*createEncoder)(const std::filesystem::path& path, int sampleRate,
                                                    std::int64_t bitRate);

    // The module's, opened on the first call (from any thread) and kept for the life of the process.
    // Throws MediaError codecsUnavailable when it cannot be opened.
    static const MediaCodecs& shared();
};

// The module's file, found along the program's library path, and the C function it exports that
// returns its MediaCodecs.
inline constexpr const char* mediaCodecsModule = "libtamsel_media_codecs.so";
inline constexpr const char* mediaCodecsEntryPoint = "tamsel_media_codecs";

} // namespace platform
