/*
 * Turns PCM buffers, sample buffers, float arrays and audio files into mono floats at the target
 * rate. Sample buffers first become PCM buffers; convertBuffer then sends one or two channels
 * through firstChannel and convertMono, and three or more through linearResample. Files take their
 * own path, a loop over AudioConverterFileReader that reads, converts and finally flushes.
 * Conversion state lives in local objects, so the const methods share nothing they modify.
 * Failures of the rate converter leave as AudioConverterError.
 */
#include "Sonqua/Audio/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "Platform/Media/SampleRateConverter.h"
#include "Platform/Text/DecimalText.h"
#include "Sonqua/Audio/AudioConverterFileReader.h"
#include "Sonqua/Shared/Download/ErrorDescription.h"

namespace sonqua {
namespace {

// The rate converter needs room for one call's output beyond what it finally keeps, and its flush
// writes in blocks of 4096 samples; reserving that too keeps a long result from being copied.
constexpr std::size_t conversionHeadroom = 32 + 4096;

// The file formats read at all. Beyond them a header's claim, not the audio, would decide the work:
// a few kilobytes declaring 1 Hz expand to hundreds of megabytes at 16 kHz.
constexpr double minimumFileRate = 1000;
constexpr double maximumFileRate = 768000;
constexpr std::int64_t maximumFileChannels = 32;

using platform::AudioFormat;
using platform::AudioPCMBuffer;
using platform::SampleRateConverterError;

// An empty result marks a rate that makes no format; resampleWithAVAudio calls this for that test
// alone and discards the format.
std::optional<AudioFormat> monoFloatFormat(double sampleRate) {
    return AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, sampleRate, 1, false);
}

AudioFormat requiredMonoFloatFormat(double sampleRate) {
    auto format = monoFloatFormat(sampleRate);
    if (!format) {
        throw std::invalid_argument("sample rate must be a positive finite number");
    }
    return *format;
}

// The first channel as floats, whatever the buffer's sample type and layout: what the rate converter
// sees when it reduces a buffer to mono.
std::vector<float> firstChannel(const AudioPCMBuffer& buffer) {
    const std::size_t frames = buffer.frameLength();
    const std::size_t stride = buffer.stride();
    std::vector<float> samples(frames);
    // The first accessor that gives a pointer decides the sample type. If none does, the samples
    // stay at the zeros the vector was created with. The stride skips other channels in
    // interleaved data: with a stride of 2, frame 3 is read from element 6.
    if (const float* source = buffer.floatChannelData(0)) {
        for (std::size_t i = 0; i < frames; ++i) {
            samples[i] = source[i * stride];
        }
    } else if (const std::int16_t* source16 = buffer.int16ChannelData(0)) {
        for (std::size_t i = 0; i < frames; ++i) {
            // Full scale maps to −1 up to just under 1: −32768 gives −1.0 and 16384 gives 0.5.
            samples[i] = static_cast<float>(source16[i * stride]) / 32768.0f;
        }
    } else if (const std::int32_t* source32 = buffer.int32ChannelData(0)) {
        for (std::size_t i = 0; i < frames; ++i) {
            // Dividing by a power of two is exact in double, so the only rounding is the narrowing
            // to float; 2147483647 therefore becomes 1.0.
            samples[i] = static_cast<float>(static_cast<double>(source32[i * stride]) / 2147483648.0);
        }
    }
    return samples;
}

// The rate converter's failures as this converter's errors.
[[noreturn]] void rethrowConversionError() {
    // The bare throw raises the exception being handled again so that its type can be sorted here.
    // Call this only inside a catch block: with no exception in flight, a bare throw terminates
    // the program. Exception types not listed below pass through unchanged.
    try {
        throw;
    } catch (const SampleRateConverterError& error) {
        if (error.errorCase() == SampleRateConverterError::Case::outputTooLarge) {
            throw AudioConverterError::failedToCreateBuffer();
        }
        if (error.errorCase() == SampleRateConverterError::Case::unsupportedRate) {
            throw AudioConverterError::failedToCreateConverter();
        }
        // current_exception is the SampleRateConverterError caught here, kept as the underlying
        // error and used for the description.
        throw AudioConverterError::conversionFailed(std::current_exception());
    } catch (const std::bad_alloc&) {
        throw AudioConverterError::failedToCreateBuffer();
    }
}

} // namespace

// Conversion uses only the target's sample rate; its channel count, sample type and interleaving
// matter in isTargetFormat alone. The value_or argument is evaluated even when a format is given.
AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, bool debug)
    : logger_("AudioConverter"), targetFormat_(targetFormat.value_or(requiredMonoFloatFormat(16000))),
      debug_(debug) {}

AudioConverter::AudioConverter(double sampleRate, bool debug)
    : AudioConverter(requiredMonoFloatFormat(sampleRate), debug) {}

bool AudioConverter::isTargetFormat(const AudioFormat& format) const {
    return format.sampleRate == targetFormat_.sampleRate &&
           format.channelCount == targetFormat_.channelCount &&
           format.commonFormat == targetFormat_.commonFormat &&
           format.interleaved == targetFormat_.interleaved;
}

std::vector<float> AudioConverter::extractFloatArray(const AudioPCMBuffer& buffer) {
    if (buffer.floatChannelData(0) == nullptr || buffer.frameLength() == 0) {
        return {};
    }
    return firstChannel(buffer);
}

std::vector<float> AudioConverter::resampleBuffer(const AudioPCMBuffer& buffer) const {
    // Matching buffers skip conversion altogether, and with it the averaging that convertBuffer
    // applies to three or more channels.
    if (isTargetFormat(buffer.format())) {
        return extractFloatArray(buffer);
    }
    return convertBuffer(buffer, targetFormat_);
}

std::vector<float>
AudioConverter::resampleSampleBuffer(const platform::AudioSampleBuffer& sampleBuffer) const {
    return convertBuffer(extractAVAudioPCMBuffer(sampleBuffer), targetFormat_);
}

AudioPCMBuffer AudioConverter::extractAVAudioPCMBuffer(const platform::AudioSampleBuffer& sampleBuffer) {
    const auto& description = sampleBuffer.streamDescription();
    if (!description) {
        throw AudioConverterError::sampleBufferFormatMissing();
    }
    const auto format = AudioFormat::make(description->sampleType, description->sampleRate,
                                          description->channelCount, description->interleaved);
    if (!format) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    const std::uint32_t frames = sampleBuffer.numSamples();
    auto buffer = AudioPCMBuffer::make(*format, frames);
    if (!buffer) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    // The frame length decides how many frames firstChannel and linearResample later read from
    // this buffer.
    buffer->setFrameLength(frames);
    if (frames > 0) {
        if (const std::int32_t status = sampleBuffer.copyPCMData(0, frames, *buffer);
            status != platform::AudioSampleBuffer::copySucceeded) {
            throw AudioConverterError::sampleBufferCopyFailed(status);
        }
    }
    // `*buffer` is not a plain local variable, so the return would not move it by itself; the
    // explicit move avoids copying the audio.
    return std::move(*buffer);
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceRate) const {
    // Checked before the rate, so empty input gives an empty result even with a rate that would
    // otherwise be refused.
    if (samples.empty()) {
        return {};
    }
    if (sourceRate == targetFormat_.sampleRate) {
        return {samples.begin(), samples.end()};
    }
    return resampleWithAVAudio(samples, sourceRate, targetFormat_.sampleRate);
}

std::vector<float> AudioConverter::resampleWithAVAudio(std::span<const float> samples, double sourceRate,
                                                       double targetRate) const {
    // Both rates are checked before convertMono divides one by the other. The sample count must
    // also fit in 32 bits, so 4294967295 samples is the most accepted.
    if (!monoFloatFormat(sourceRate)) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    if (samples.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    if (!monoFloatFormat(targetRate)) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    return convertMono(samples, sourceRate, targetRate);
}

std::vector<float> AudioConverter::convertBuffer(const AudioPCMBuffer& buffer,
                                                 const AudioFormat& format) const {
    // With two channels the second is dropped, not mixed in. Integer samples are accepted only on
    // the path below, because linearResample reads float channels.
    if (buffer.format().channelCount >= 3) {
        return linearResample(buffer, format);
    }
    return convertMono(firstChannel(buffer), buffer.format().sampleRate, format.sampleRate);
}

std::vector<float> AudioConverter::convertMono(std::span<const float> samples, double sourceRate,
                                               double targetRate) const {
    // The expected output length, rounded up: 100 samples from 8000 Hz to 16000 Hz need 200. At
    // that ratio 2147483648 samples would give 4294967296 and are refused.
    const double capacity = std::ceil(targetRate / sourceRate * static_cast<double>(samples.size()));
    // Written as a negated comparison so that NaN is refused too; casting NaN or an oversized
    // value to an integer would be undefined.
    if (!(capacity < 4294967296.0)) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    std::vector<float> result;
    try {
        // Reserving inside the try lets a failed allocation surface as failedToCreateBuffer.
        result.reserve(static_cast<std::size_t>(capacity) + conversionHeadroom);
        if (sourceRate == targetRate) {
            result.assign(samples.begin(), samples.end());
        } else {
            platform::SampleRateConverter converter(sourceRate, targetRate,
                                                    platform::SampleRateConverter::Quality::veryHigh);
            // The converter is created per call, so no signal history carries over between calls
            // or threads. The flush must follow the last process call, since it appends the
            // samples the converter still holds.
            converter.process(samples, result);
            converter.flush(result);
        }
    } catch (...) {
        rethrowConversionError();
    }
    if (debug_) {
        logger_.debug(fmt::format(
            "Audio conversion: {} samples → {} samples, ratio: {}", samples.size(), result.size(),
            platform::decimalText(static_cast<double>(result.size()) / static_cast<double>(samples.size()))));
    }
    return result;
}

std::vector<float> AudioConverter::linearResample(const AudioPCMBuffer& buffer,
                                                  const AudioFormat& format) const {
    const std::uint32_t channels = buffer.format().channelCount;
    // Integer buffers with three or more channels end here with an error.
    if (buffer.floatChannelData(0) == nullptr) {
        throw AudioConverterError::failedToCreateBuffer();
    }
    const std::size_t frames = buffer.frameLength();
    const std::size_t stride = buffer.stride();
    // Equal weights make the mix an average: four channels are each scaled by 0.25, so the sum
    // cannot exceed the loudest channel's level.
    const float scale = 1.0f / static_cast<float>(channels);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::uint32_t c = 0; c < channels; ++c) {
            sum += buffer.floatChannelData(c)[i * stride];
        }
        mono[i] = scale * sum;
    }
    const double sourceRate = buffer.format().sampleRate;
    const double targetRate = format.sampleRate;
    if (sourceRate == targetRate) {
        return mono;
    }
    // Source frames per output sample, with the length rounded down. From 48000 Hz to 16000 Hz the
    // ratio is 3, so 10 frames give 3 samples, taken at positions 0, 3 and 6.
    const double ratio = sourceRate / targetRate;
    const auto length = static_cast<std::size_t>(static_cast<double>(frames) / ratio);
    std::vector<float> output(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double position = ratio * static_cast<double>(i);
        const auto k = static_cast<std::size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(k));
        // Interpolation needs a right neighbour; at the last frame that frame's value is held
        // instead. From 8000 Hz to 16000 Hz, 4 frames give 8 samples, and sample 7 at position 3.5
        // repeats frame 3.
        if (k + 1 < frames) {
            output[i] = (1 - fraction) * mono[k] + mono[k + 1] * fraction;
        } else if (k < frames) {
            output[i] = mono[k];
        }
    }
    if (debug_) {
        logger_.debug(fmt::format("Manual resampling: {} channels → mono, {}Hz → {}Hz", channels,
                                  platform::decimalText(sourceRate), platform::decimalText(targetRate)));
    }
    return output;
}

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& file) const {
    const double targetRate = targetFormat_.sampleRate;
    auto decoder = std::make_unique<platform::AudioFileDecoder>(file);
    // These limits come before the reader is built, because its constructor sizes the channel
    // lists and creates a rate converter from the header's values.
    if (decoder->sampleRate() < minimumFileRate || decoder->sampleRate() > maximumFileRate ||
        decoder->channelCount() > maximumFileChannels) {
        throw AudioConverterError::failedToCreateSourceFormat();
    }
    std::optional<AudioConverterFileReader> reader;
    try {
        reader.emplace(std::move(decoder), targetRate);
    } catch (const SampleRateConverterError&) {
        throw AudioConverterError::failedToCreateConverter();
    }
    // One second of audio per read, at least 4096 frames.
    const auto blockFrames = std::max<std::int64_t>(4096, static_cast<std::int64_t>(reader->sourceRate()));
    std::vector<float> result;
    if (const auto expected = reader->estimatedOutputCount(); expected && *expected > 0) {
        try {
            // Room for one block beyond the estimate, in output samples: a 48000-frame block at
            // 48000 Hz becomes 16000 at 16000 Hz.
            const double blockOutput =
                std::ceil(static_cast<double>(blockFrames) * targetRate / reader->sourceRate());
            result.reserve(static_cast<std::size_t>(*expected) + static_cast<std::size_t>(blockOutput) +
                           conversionHeadroom);
        } catch (const std::exception&) {
            // A length the container merely claims; the samples grow as they come.
        }
    }
    std::int64_t framesRead = 0;
    while (true) {
        std::int64_t frames = 0;
        try {
            frames = reader->readBlock(blockFrames);
        } catch (...) {
            // With nothing read yet, the decoder's own error goes on to the caller. Later the loop
            // just ends: blocks already converted are kept, and frames decoded within the failing
            // readBlock call are not converted.
            if (framesRead == 0) {
                throw;
            }
            break;
        }
        if (frames == 0) {
            break;
        }
        framesRead += frames;
        try {
            // Must run before the next readBlock, which overwrites the block's buffers. Unlike a
            // read failure, a conversion failure discards the whole result.
            reader->convertBlock(result);
        } catch (...) {
            rethrowConversionError();
        }
    }
    if (framesRead == 0) {
        return result;
    }
    try {
        // Also runs after a read error cut the file short, so the audio kept includes the
        // converter's remaining samples.
        reader->finish(result);
    } catch (...) {
        rethrowConversionError();
    }
    // framesRead is above zero here because of the earlier return, so the ratio is defined.
    if (debug_ && reader->sourceRate() != targetRate) {
        logger_.debug(fmt::format(
            "Audio conversion: {} samples → {} samples, ratio: {}", framesRead, result.size(),
            platform::decimalText(static_cast<double>(result.size()) / static_cast<double>(framesRead))));
    }
    return result;
}

AudioConverterError AudioConverterError::conversionFailed(std::exception_ptr underlying) {
    AudioConverterError error(Case::conversionFailed,
                              "Audio conversion failed: " + (underlying ? localizedDescription(underlying)
                                                                        : std::string("Unknown error")));
    error.underlying_ = std::move(underlying);
    return error;
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(std::int32_t status) {
    AudioConverterError error(
        Case::sampleBufferCopyFailed,
        "Failed to copy samples from CMSampleBuffer (status: " + std::to_string(status) + ")");
    error.status_ = status;
    return error;
}

AudioConverterError AudioConverterError::failedToCreateConverter() {
    return AudioConverterError(Case::failedToCreateConverter, "Failed to create audio converter");
}

AudioConverterError AudioConverterError::failedToCreateBuffer() {
    return AudioConverterError(Case::failedToCreateBuffer, "Failed to create conversion buffer");
}

AudioConverterError AudioConverterError::sampleBufferFormatMissing() {
    return AudioConverterError(Case::sampleBufferFormatMissing,
                               "Sample buffer is missing a valid audio format description.");
}

// Also raised for rates that make no format and for file headers outside the limits, so this case
// does not imply that a sample buffer was involved.
AudioConverterError AudioConverterError::failedToCreateSourceFormat() {
    return AudioConverterError(Case::failedToCreateSourceFormat,
                               "Failed to create a source audio format description for CMSampleBuffer.");
}

} // namespace sonqua
