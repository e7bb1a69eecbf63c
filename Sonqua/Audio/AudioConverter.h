#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFormat.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Platform/Media/AudioSampleBuffer.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// Failures of AudioConverter, one fixed description per case.
class AudioConverterError : public platform::Error {
public:
    enum class Case {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat
    };

    // "Audio conversion failed: " and the underlying error's description, or "Unknown error".
    static AudioConverterError conversionFailed(std::exception_ptr underlying = nullptr);
    // "Failed to copy samples from CMSampleBuffer (status: <status>)".
    static AudioConverterError sampleBufferCopyFailed(std::int32_t status);
    static AudioConverterError failedToCreateConverter();
    static AudioConverterError failedToCreateBuffer();
    static AudioConverterError sampleBufferFormatMissing();
    static AudioConverterError failedToCreateSourceFormat();

    Case errorCase() const { return case_; }
    const std::exception_ptr& underlyingError() const { return underlying_; }
    // The sample buffer's copy status of sampleBufferCopyFailed, 0 for the other cases.
    std::int32_t status() const { return status_; }
    std::string errorDescription() const { return what(); }

private:
    AudioConverterError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case case_;
    std::exception_ptr underlying_;
    std::int32_t status_ = 0;
};

// Turns whatever audio the package is handed (files of any format the decoder reads, PCM buffers in
// any layout, a capture stream's sample buffers, float arrays at other rates) into mono 32-bit float
// samples at one target rate, the input the models take. Rate conversion runs at the converter
// library's very high quality; buffers of three or more channels are averaged and interpolated linearly
// instead. Reducing one or two channels to mono keeps the first channel. Immutable: one converter may
// serve several threads.
class AudioConverter final {
public:
    // Mono float, not interleaved, at 16 000 Hz when no format is given.
    explicit AudioConverter(std::optional<platform::AudioFormat> targetFormat = std::nullopt,
                            bool debug = false);
    // Mono float, not interleaved, at `sampleRate`; throws std::invalid_argument for a rate that is
    // not a positive finite number.
    AudioConverter(double sampleRate, bool debug);

    const platform::AudioFormat& targetFormat() const { return targetFormat_; }
    bool debug() const { return debug_; }

    // The same rate, channel count, sample type and interleaving as the target.
    bool isTargetFormat(const platform::AudioFormat& format) const;

    // The whole file as mono samples at the target rate. A file whose reading fails after some audio
    // gives that audio. Throws the decoder's errors (platform::FileError, platform::MediaError) when the
    // file cannot be opened or its first read fails, AudioConverterError when conversion fails, and
    // failedToCreateSourceFormat for a file declaring a rate below 1 kHz or above 768 kHz, or more
    // than 32 channels.
    std::vector<float> resampleAudioFile(const std::filesystem::path& file) const;
    // A buffer in the target format gives its first channel as it is; any other is converted.
    std::vector<float> resampleBuffer(const platform::AudioPCMBuffer& buffer) const;
    // The sample buffer's audio, always converted (no format comparison first).
    std::vector<float> resampleSampleBuffer(const platform::AudioSampleBuffer& sampleBuffer) const;
    // The sample buffer's frames as a PCM buffer in its own format. Throws AudioConverterError:
    // sampleBufferFormatMissing without a description, failedToCreateSourceFormat for one that
    // describes no format, failedToCreateBuffer, or sampleBufferCopyFailed with the copy's status.
    static platform::AudioPCMBuffer extractAVAudioPCMBuffer(const platform::AudioSampleBuffer& sampleBuffer);
    // Mono samples at `sourceRate` to the target rate; the same samples when the rates agree.
    std::vector<float> resample(std::span<const float> samples, double sourceRate) const;
    // Mono samples from one rate to another through the rate converter.
    std::vector<float> resampleWithAVAudio(std::span<const float> samples, double sourceRate,
                                           double targetRate) const;
    // The buffer's samples as mono floats at `format`'s rate.
    std::vector<float> convertBuffer(const platform::AudioPCMBuffer& buffer,
                                     const platform::AudioFormat& format) const;
    // The first channel's frameLength float samples; empty for a buffer of another sample type.
    static std::vector<float> extractFloatArray(const platform::AudioPCMBuffer& buffer);

private:
    std::vector<float> linearResample(const platform::AudioPCMBuffer& buffer,
                                      const platform::AudioFormat& format) const;
    std::vector<float> convertMono(std::span<const float> samples, double sourceRate,
                                   double targetRate) const;

    AppLogger logger_;
    platform::AudioFormat targetFormat_;
    bool debug_;
};

} // namespace sonqua
