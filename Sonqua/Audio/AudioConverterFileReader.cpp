#include "Sonqua/Audio/AudioConverterFileReader.h"

#include <algorithm>
#include <cmath>

namespace sonqua {

namespace {

// Frames decoded per call into the block's buffers.
constexpr std::int64_t readStepFrames = 4096;

} // namespace

AudioConverterFileReader::AudioConverterFileReader(std::unique_ptr<platform::AudioFileDecoder> decoder,
                                                   double targetRate)
    : decoder_(std::move(decoder)), targetRate_(targetRate),
      channels_(static_cast<std::size_t>(decoder_->channelCount())), channelPointers_(channels_.size()) {
    if (decoder_->sampleRate() != targetRate) {
        converter_ = std::make_unique<platform::SampleRateConverter>(
            decoder_->sampleRate(), targetRate, platform::SampleRateConverter::Quality::veryHigh);
    }
}

std::optional<std::int64_t> AudioConverterFileReader::estimatedOutputCount() const {
    const auto frames = decoder_->estimatedFrameCount();
    if (!frames) {
        return std::nullopt;
    }
    const double count = std::ceil(targetRate_ / decoder_->sampleRate() * static_cast<double>(*frames));
    // A container can claim anything; a count no integer holds is no estimate.
    if (!(count >= 0 && count < 9.2e18)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(count);
}

std::int64_t AudioConverterFileReader::readBlock(std::int64_t frames) {
    blockLength_ = 0;
    // The block's buffers grow with the frames the file really delivers, a step at a time: a header
    // may declare any rate and channel count, and a short file must not cost a second of them.
    while (blockLength_ < frames) {
        const std::int64_t step = std::min(readStepFrames, frames - blockLength_);
        const auto needed = static_cast<std::size_t>(blockLength_ + step);
        if (channels_.front().size() < needed) {
            for (auto& channel : channels_) {
                channel.resize(needed);
            }
        }
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            channelPointers_[c] = channels_[c].data() + blockLength_;
        }
        const std::int64_t read = decoder_->read(channelPointers_.data(), step);
        blockLength_ += read;
        if (read < step) {
            break;
        }
    }
    return blockLength_;
}

void AudioConverterFileReader::convertBlock(std::vector<float>& output) {
    const std::span<const float> block(channels_.front().data(), static_cast<std::size_t>(blockLength_));
    if (converter_) {
        converter_->process(block, output);
    } else {
        output.insert(output.end(), block.begin(), block.end());
    }
}

void AudioConverterFileReader::finish(std::vector<float>& output) {
    if (converter_) {
        converter_->flush(output);
    }
}

} // namespace sonqua
