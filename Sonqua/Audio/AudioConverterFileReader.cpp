#include "Sonqua/Audio/AudioConverterFileReader.h"

#include <cmath>

namespace sonqua {

AudioConverterFileReader::AudioConverterFileReader(std::unique_ptr<platform::AudioFileDecoder> decoder,
                                                   double targetRate)
    : decoder_(std::move(decoder)), targetRate_(targetRate),
      channels_(static_cast<std::size_t>(decoder_->channelCount())), channelPointers_(channels_.size()) {
    if (decoder_->sampleRate() != targetRate)
        converter_ = std::make_unique<platform::SampleRateConverter>(
            decoder_->sampleRate(), targetRate, platform::SampleRateConverter::Quality::veryHigh);
}

std::optional<std::int64_t> AudioConverterFileReader::estimatedOutputCount() const {
    const auto frames = decoder_->estimatedFrameCount();
    if (!frames)
        return std::nullopt;
    const double count = std::ceil(targetRate_ / decoder_->sampleRate() * static_cast<double>(*frames));
    // A container can claim anything; a count no integer holds is no estimate.
    if (!(count >= 0 && count < 9.2e18))
        return std::nullopt;
    return static_cast<std::int64_t>(count);
}

std::int64_t AudioConverterFileReader::readBlock(std::int64_t frames) {
    blockLength_ = 0;
    if (frames <= 0)
        return 0;
    if (channels_.front().size() < static_cast<std::size_t>(frames)) {
        for (std::size_t c = 0; c < channels_.size(); ++c) {
            channels_[c].resize(static_cast<std::size_t>(frames));
            channelPointers_[c] = channels_[c].data();
        }
    }
    blockLength_ = decoder_->read(channelPointers_.data(), frames);
    return blockLength_;
}

void AudioConverterFileReader::convertBlock(std::vector<float>& output) {
    const std::span<const float> block(channels_.front().data(), static_cast<std::size_t>(blockLength_));
    if (converter_)
        converter_->process(block, output);
    else
        output.insert(output.end(), block.begin(), block.end());
}

void AudioConverterFileReader::finish(std::vector<float>& output) {
    if (converter_)
        converter_->flush(output);
}

} // namespace sonqua
