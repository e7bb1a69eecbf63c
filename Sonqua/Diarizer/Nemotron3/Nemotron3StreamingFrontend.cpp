/*
 * Buffers audio, turns it into mel frames as soon as their samples are there, and cuts those
 * frames into overlapping chunks. Samples and frames are addressed by absolute index from the
 * start of the stream, and each buffer's start index maps these to positions after old data is
 * dropped. One append can complete several chunks, so nextChunk is called until it returns
 * nothing, and with final set once the audio has ended. A new recording needs reset first, since
 * the indices continue otherwise.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingFrontend.h"

#include <algorithm>

namespace sonqua {

namespace {

constexpr std::int64_t frontendHop = 160;
constexpr std::int64_t frontendFFT = 512;
constexpr std::int64_t frontendWindow = 400;
constexpr std::int64_t frontendHalf = frontendFFT / 2;
constexpr std::int64_t frontendBands = Nemotron3Config::melFeatures;

} // namespace

AudioMelSpectrogram makeNemotron3MelSpectrogram(float preemph) {
    return AudioMelSpectrogram(Nemotron3Config::sampleRate, frontendBands, frontendFFT, frontendHop,
                               frontendWindow, preemph, 1, 5.9604645e-8f,
                               AudioMelSpectrogram::LogFloorMode::additive, false);
}

Nemotron3StreamingFrontend::Nemotron3StreamingFrontend(Nemotron3Config configuration)
    : config(std::move(configuration)), mel(makeNemotron3MelSpectrogram(0)) {}

void Nemotron3StreamingFrontend::append(std::span<const float> samples) {
    // Keeps audioStart + audio.size() equal to samplesReceived, which the index arithmetic in
    // computeMel relies on.
    audio.insert(audio.end(), samples.begin(), samples.end());
    samplesReceived += static_cast<std::int64_t>(samples.size());
}

void Nemotron3StreamingFrontend::reset() {
    audio.clear();
    audioStart = 0;
    samplesReceived = 0;
    melCache.clear();
    melCacheStart = 0;
    melFramesComputed = 0;
    nextCoreMel = 0;
}

void Nemotron3StreamingFrontend::computeMel(bool final) {
    const std::int64_t c = samplesReceived;
    const std::int64_t f = melFramesComputed;
    std::int64_t e = 0;
    // Frame i covers samples 160i − 256 up to 160i + 256. For 1000 samples a non-final round
    // allows 744 / 160 + 1 = 5 frames, a final one 1112 / 160 + 1 = 7.
    if (final) {
        // The whole-signal count, zero padding at the end.
        e = c >= 1 ? (c + frontendFFT - frontendWindow) / frontendHop + 1 : 0;
    } else {
        // Only frames whose 512-sample frame lies wholly inside the received audio.
        e = c >= frontendHalf ? (c - frontendHalf) / frontendHop + 1 : 0;
    }
    if (f >= e) {
        return;
    }
    const std::int64_t g = frontendHop * f - frontendHalf;
    const std::int64_t l = frontendHalf + frontendHop * (e - 1);
    // Spans the new frames f to e − 1. With f = 2 and e = 5 it runs from sample 64 to 896.
    // Positions before sample 0 or past the received audio stay zero, which is the padding.
    std::vector<float> segment(static_cast<std::size_t>(l - g), 0.0f);
    const auto sample = [&](std::int64_t index) {
        return audio[static_cast<std::size_t>(index - audioStart)];
    };
    for (std::int64_t index = std::max<std::int64_t>(g, 0); index < std::min(c, l); ++index) {
        // The stream's first sample has no predecessor and is used unchanged.
        segment[static_cast<std::size_t>(index - g)] =
            index == 0 ? sample(0) : sample(index) - preemph * sample(index - 1);
    }
    const auto frames =
        mel.computeFlatTransposed(segment, 0, AudioMelSpectrogram::PaddingMode::prePadded, e - f);
    melCache.insert(melCache.end(), frames.mel.begin(), frames.mel.begin() + (e - f) * frontendBands);
    melFramesComputed = e;

    // Keep one sample before the next segment's start, for its pre-emphasis.
    const std::int64_t keepFrom = std::min(c, std::max<std::int64_t>(frontendHop * e - frontendHalf - 1, 0));
    if (keepFrom > audioStart) {
        audio.erase(audio.begin(), audio.begin() + (keepFrom - audioStart));
        audioStart = keepFrom;
    }
}

std::optional<Nemotron3FeatureChunk> Nemotron3StreamingFrontend::nextChunk(bool final) {
    computeMel(final);
    const std::int64_t sub = Nemotron3Config::subsamplingFactor;
    const std::int64_t coreMel = sub * config.chunkLen;
    const std::int64_t lcMel = sub * config.chunkLeftContext;
    const std::int64_t rcMel = sub * config.chunkRightContext;
    const std::int64_t capacity = config.chunkMelFrames();
    const std::int64_t n = nextCoreMel;
    const std::int64_t h = melFramesComputed;
    std::int64_t m = n + coreMel;
    // A core of zero frames would never advance nextCoreMel, so a caller looping until nothing is
    // returned would not stop.
    if (coreMel <= 0 || (final && n >= h) || (!final && h < m + rcMel)) {
        return std::nullopt;
    }
    m = std::min(m, h);
    const std::int64_t rightOffset = std::min(h - m, rcMel);
    const std::int64_t leftOffset = std::min(n, lcMel);
    const std::int64_t s = n - leftOffset;
    // With core 8, left 4, right 2, n = 8 and h = 20, the chunk covers frames 4 to 17, length 14.
    // A final call then has n = 16, m cut to 20, no right context and length 8.
    const std::int64_t length = m + rightOffset - s;

    Nemotron3FeatureChunk chunk;
    chunk.features.assign(static_cast<std::size_t>(std::max(capacity, length) * frontendBands), 0.0f);
    const auto from = melCache.begin() + (s - melCacheStart) * frontendBands;
    std::copy(from, from + length * frontendBands, chunk.features.begin());
    // The buffer was made large enough for the copy; now it gets the fixed capacity, with zeros
    // after a short chunk.
    chunk.features.resize(static_cast<std::size_t>(capacity * frontendBands));
    chunk.length = length;
    chunk.leftOffset = leftOffset;
    chunk.rightOffset = rightOffset;

    nextCoreMel = m;
    // Keep only the next chunk's left context.
    if (m - lcMel > melCacheStart) {
        melCache.erase(melCache.begin(), melCache.begin() + (m - lcMel - melCacheStart) * frontendBands);
        melCacheStart = m - lcMel;
    }
    return chunk;
}

} // namespace sonqua
