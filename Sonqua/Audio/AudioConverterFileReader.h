#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Media/AudioFileDecoder.h"
#include "Platform/Media/SampleRateConverter.h"

namespace sonqua {

// An audio file read block by block and turned into mono samples at a target rate, the way the
// converters of this package see files: the first channel is kept (channels are remapped, not
// mixed) and converted at very high quality, so a long file never has to be held whole at its own
// rate. One thread at a time.
class AudioConverterFileReader {
public:
    // Reads from an opened file. Throws platform::SampleRateConverterError when no converter exists
    // from the file's rate to `targetRate`.
    AudioConverterFileReader(std::unique_ptr<platform::AudioFileDecoder> decoder, double targetRate);

    double sourceRate() const { return decoder_->sampleRate(); }
    std::int64_t channelCount() const { return decoder_->channelCount(); }
    double targetRate() const { return targetRate_; }
    // The file's declared or estimated length at its own rate, if it gives one.
    std::optional<std::int64_t> estimatedFrameCount() const { return decoder_->estimatedFrameCount(); }
    // The same at the target rate.
    std::optional<std::int64_t> estimatedOutputCount() const;

    // Decodes the next block of at most `frames` frames; 0 at the end of the file. Throws
    // platform::MediaError.
    std::int64_t readBlock(std::int64_t frames);
    // Appends the converted samples of the block just read. Throws platform::SampleRateConverterError.
    void convertBlock(std::vector<float>& output);
    // Appends what the rate converter still holds. Throws platform::SampleRateConverterError.
    void finish(std::vector<float>& output);

private:
    std::unique_ptr<platform::AudioFileDecoder> decoder_;
    double targetRate_;
    std::vector<std::vector<float>> channels_;
    std::vector<float*> channelPointers_;
    std::int64_t blockLength_ = 0;
    // Absent when the file already has the target rate.
    std::unique_ptr<platform::SampleRateConverter> converter_;
};

} // namespace sonqua
