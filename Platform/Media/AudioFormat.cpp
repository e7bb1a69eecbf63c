/*
 * Validates, measures and describes a PCM sample layout.
 */
#include "Platform/Media/AudioFormat.h"

#include <cmath>
#include <fmt/format.h>

namespace platform {

std::optional<AudioFormat> AudioFormat::make(CommonFormat commonFormat, double sampleRate,
                                             std::uint32_t channelCount, bool interleaved) {
    // NaN <= 0 is false, so the isfinite() test is what catches NaN; it also stops infinity.
    if (!std::isfinite(sampleRate) || sampleRate <= 0 || channelCount == 0) {
        return std::nullopt;
    }
    return AudioFormat{commonFormat, sampleRate, channelCount, interleaved};
}

std::size_t AudioFormat::bytesPerSample() const {
    return commonFormat == CommonFormat::pcmInt16 ? 2 : 4;
}

std::string AudioFormat::description() const {
    const char* type = commonFormat == CommonFormat::pcmFloat32 ? "Float32"
                       : commonFormat == CommonFormat::pcmInt16 ? "Int16"
                                                                : "Int32";
    // With one channel both layouts are the same in memory, so the word is dropped; two such
    // formats still compare unequal if their flags differ.
    return fmt::format("<{} ch, {} Hz, {}{}>", channelCount, sampleRate, type,
                       interleaved && channelCount > 1 ? ", interleaved" : "");
}

} // namespace platform
