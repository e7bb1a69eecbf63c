#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The streaming diarizer's incremental mel front end: audio becomes mel frames as soon as each frame's
// whole window has arrived, and mel frames become model chunks once their look-ahead is complete.
// Consumed audio and features are dropped as they go, so the buffers stay a chunk or so long.
// Not thread-safe: the diarizer calls it under its own lock.
class SortformerMelStream {
public:
    explicit SortformerMelStream(const SortformerConfig& config);

    // Drops every buffered sample and frame: the next audio starts a new stream.
    void reset();
    // Buffers the audio (at the configuration's rate) and turns the frames it completes into features;
    // ignored once the stream is finished.
    void append(std::span<const float> samples);
    // Ends the stream: pads it so that the padding vanishes after pre-emphasis and emits the frames
    // that completes. Only the first call after a reset does anything.
    void finish();
    bool isFinished() const { return finished_; }
    // The samples appended since the last reset, padding excluded.
    std::int64_t samplesReceived() const { return samplesReceived_; }

    // The next chunk's mel frames (core plus what context is there) and their count; false, leaving
    // both alone, while the chunk's look-ahead is incomplete.
    bool nextChunk(std::vector<float>& chunk, std::int64_t& melLength);

private:
    void emitReadyFrames();
    void emitFrames(std::int64_t frameCount);

    const SortformerConfig config_;
    AudioMelSpectrogram melSpectrogram_;
    std::vector<float> audio_;
    float lastAudioSample_ = 0;
    std::int64_t samplesReceived_ = 0;
    std::int64_t framesEmitted_ = 0;
    bool finished_ = false;
    // Mel frames, each melFeatures values; startFrame_ is the first frame of the next chunk's core.
    std::vector<float> features_;
    std::int64_t startFrame_ = 0;
};

} // namespace sonqua
