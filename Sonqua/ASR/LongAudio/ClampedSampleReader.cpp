/*
 * Cuts a requested span to the recording before reading, so a span wholly outside it never reaches
 * the source.
 */
#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"

#include <algorithm>

#include "Sonqua/ASR/LongAudio/FrameMath.h"

namespace sonqua {

ClampedSampleReader::ClampedSampleReader(const AudioSampleSource& source, std::int64_t totalSamples)
    : source_(source), totalSamples_(totalSamples) {}

std::vector<float> ClampedSampleReader::read(std::int64_t begin, std::int64_t end) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples_);
    // With 100 samples in total, read(-20, 30) returns 30 samples, not 50, and read(120, 150)
    // gives 100 - 120, raised to 0.
    std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(end - begin, 0)), 0.0f);
    if (!samples.empty()) {
        source_.copySamples(samples, begin, static_cast<std::int64_t>(samples.size()));
    }
    return samples;
}

float ClampedSampleReader::energy(std::int64_t begin, std::int64_t end, std::vector<float>& buffer) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples_);
    if (end <= begin) {
        return 0;
    }
    // Refilling with zeros drops the previous span's samples while the buffer's capacity is
    // reused.
    buffer.assign(static_cast<std::size_t>(end - begin), 0.0f);
    source_.copySamples(buffer, begin, end - begin);
    return meanSquare(buffer);
}

} // namespace sonqua
