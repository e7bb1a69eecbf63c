#pragma once

#include <filesystem>
#include <memory>

#include "Platform/Media/MediaCodecs.h"

namespace platform {

// Reads the commonest audio file there is, a WAV of 16-bit integer PCM with an exact header (what the
// recorders write), without the codec module: that module maps about a hundred shared libraries and
// tens of megabytes of memory into the process. The samples, lengths and layout come out exactly as
// the codec library gives them (each sample divided by 32768, channels in file order, the frames the
// data chunk holds).
class PCMWaveDecoding final : public AudioDecoding {
public:
    // The file's decoding when it is such a WAV: a RIFF header, then a plain PCM format chunk (16 bits
    // per sample, frames of 2 bytes a channel) before a data chunk whose length is declared and lies
    // within the file. Null for anything else, and for a file that cannot be opened or read: the codec
    // library takes those, with its own errors.
    static std::unique_ptr<AudioDecoding> open(const std::filesystem::path& path);

    ~PCMWaveDecoding() override;
    PCMWaveDecoding(const PCMWaveDecoding&) = delete;
    PCMWaveDecoding& operator=(const PCMWaveDecoding&) = delete;

    double sampleRate() const override { return sampleRate_; }
    std::int64_t channelCount() const override { return channels_; }
    std::optional<std::int64_t> estimatedFrameCount() const override { return declaredFrames_; }
    std::int64_t read(float* const* channels, std::int64_t frames) override;
    std::int64_t skipToEnd() override;

private:
    PCMWaveDecoding(int descriptor, double sampleRate, std::int64_t channels, std::int64_t frames);

    int descriptor_;
    double sampleRate_;
    std::int64_t channels_;
    std::int64_t declaredFrames_;
    // What is left to read ends here: the declared frames, or fewer once the file has ended sooner.
    std::int64_t frames_;
    std::int64_t framesRead_ = 0;
};

} // namespace platform
