#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "Sonqua/ASR/LongAudio/FrameMath.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua {

ChunkProcessor::ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource, double overlapSeconds,
                               std::int64_t melContextSamples, std::int64_t noMelWarmupPrefixFrames)
    : sampleSource_(std::move(sampleSource)), logger_("ChunkProcessor"), overlapSeconds_(overlapSeconds),
      melContextSamples_(melContextSamples), noMelWarmupPrefixFrames_(noMelWarmupPrefixFrames) {
    if (!sampleSource_) {
        throw std::invalid_argument("ChunkProcessor needs a sample source");
    }
    // The stride converts the overlap to whole samples; refuse what cannot convert.
    const double overlapSamples = overlapSeconds * static_cast<double>(ASRConstants::sampleRate);
    if (!std::isfinite(overlapSamples) || overlapSamples >= 0x1p63 || overlapSamples < -0x1p63) {
        throw std::invalid_argument("ChunkProcessor overlap is out of range");
    }
    totalSamples_ = sampleSource_->sampleCount();
}

ChunkProcessor::ChunkLayout ChunkProcessor::chunkLayout(bool melChunkContext,
                                                        std::optional<AsrModelVersion> modelVersion) const {
    const std::int64_t context = melChunkContext ? melContextSamples_ : 0;
    std::int64_t raw = ASRConstants::maxModelSamples - context - ASRConstants::melHopSize;
    if (raw <= frameSamples) {
        raw = frameSamples;
    }
    const std::int64_t chunk = floorToFrame(raw);
    const bool v3Family = modelVersion && modelVersion->isV3Family();
    const std::int64_t warmup = !melChunkContext && v3Family ? noMelWarmupPrefixFrames_ * frameSamples : 0;
    return {chunk, strideSamples(chunk), context, warmup};
}

std::int64_t ChunkProcessor::strideSamples(std::int64_t chunkSamples) const {
    const auto overlap =
        static_cast<std::int64_t>(overlapSeconds_ * static_cast<double>(ASRConstants::sampleRate));
    const std::int64_t used = floorToFrame(std::min(chunkSamples / 2, overlap));
    std::int64_t stride = chunkSamples - used;
    if (stride <= frameSamples) {
        stride = frameSamples;
    }
    return floorToFrame(stride);
}

std::vector<ChunkProcessor::ChunkStartDecision>
ChunkProcessor::regularChunkStarts(std::int64_t strideSamples) const {
    std::vector<ChunkStartDecision> starts{{0, false}};
    // A stride below one sample would never advance.
    const std::int64_t step = std::max<std::int64_t>(strideSamples, 1);
    for (std::int64_t start = step; start < totalSamples_; start += step) {
        starts.push_back({start, false});
    }
    return starts;
}

std::vector<float> ChunkProcessor::readSamples(std::int64_t begin, std::int64_t end) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples_);
    std::vector<float> samples(static_cast<std::size_t>(std::max<std::int64_t>(end - begin, 0)), 0.0f);
    if (!samples.empty()) {
        sampleSource_->copySamples(samples, begin, static_cast<std::int64_t>(samples.size()));
    }
    return samples;
}

float ChunkProcessor::energy(std::int64_t begin, std::int64_t end, std::vector<float>& buffer) const {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min(end, totalSamples_);
    if (end <= begin) {
        return 0;
    }
    buffer.assign(static_cast<std::size_t>(end - begin), 0.0f);
    sampleSource_->copySamples(buffer, begin, end - begin);
    return meanSquare(buffer);
}

} // namespace sonqua
