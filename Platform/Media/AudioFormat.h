#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The sample layout of PCM audio in memory: sample type, rate, channel count and interleaving.
struct AudioFormat {
    enum class CommonFormat { pcmFloat32, pcmInt16, pcmInt32 };

    CommonFormat commonFormat = CommonFormat::pcmFloat32;
    double sampleRate = 16000;
    std::uint32_t channelCount = 1;
    bool interleaved = false;

    // Nothing for a rate that is not a positive finite number or for no channels.
    static std::optional<AudioFormat> make(CommonFormat commonFormat, double sampleRate,
                                           std::uint32_t channelCount, bool interleaved);

    std::size_t bytesPerSample() const;
    // For example "<2 ch, 44100 Hz, Float32, interleaved>".
    std::string description() const;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

} // namespace platform
