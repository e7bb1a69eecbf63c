/*
 * Writes a WAV file into memory in one pass, after a first pass over the samples has found the
 * peak that normalizing divides by.
 */
#include "Sonqua/Audio/AudioWAV.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace sonqua {
namespace {

void appendText(std::vector<std::uint8_t>& bytes, std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Pushes the lowest byte first and drops whatever lies above `width` bytes: 44100 (0xAC44) in 4
// bytes becomes 44 AC 00 00.
void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A header field from a double: truncated, and held within the field's range (negative rates and not a
// number give 0), which callers never leave.
std::uint32_t headerField(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return value >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(value);
}

} // namespace

std::vector<std::uint8_t> AudioWAV::data(std::span<const float> samples, double sampleRate, bool normalize) {
    float peak = samples.empty() ? 1.0f : 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    // Silence has a peak of 0; dividing by it would give not-a-number, which is written below as
    // full scale.
    const bool divide = normalize && peak > 0;

    const auto pcmBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(44 + pcmBytes);
    appendText(bytes, "RIFF");
    // The RIFF size leaves out its own 8-byte chunk header, hence 36 of the 44 header bytes.
    appendLittleEndian(bytes, 36 + pcmBytes, 4);
    appendText(bytes, "WAVE");
    appendText(bytes, "fmt ");
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, 1, 2);
    appendLittleEndian(bytes, headerField(sampleRate), 4);
    appendLittleEndian(bytes, headerField(sampleRate + sampleRate), 4);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    appendText(bytes, "data");
    appendLittleEndian(bytes, pcmBytes, 4);
    for (float sample : samples) {
        if (divide) {
            sample /= peak;
        }
        const float clamped = std::isnan(sample) ? 1.0f : std::clamp(sample, -1.0f, 1.0f);
        // 0.5 becomes 16383 and -1 becomes -32767, so -32768 does not occur. The unsigned cast
        // below keeps the two's complement bits.
        const auto value = static_cast<std::int16_t>(clamped * 32767.0f);
        appendLittleEndian(bytes, static_cast<std::uint16_t>(value), 2);
    }
    return bytes;
}

} // namespace sonqua
