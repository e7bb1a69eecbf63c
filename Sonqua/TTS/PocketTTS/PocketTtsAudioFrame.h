#pragma once

#include <optional>
#include <vector>

#include "Platform/Concurrency/AsyncStream.h"

namespace sonqua::PocketTtsSynthesizer {

// One 80 ms frame of PocketTTS audio.
struct AudioFrame {
    // 1920 mono samples at 24 kHz.
    std::vector<float> samples;
    // The generation step within its chunk, from 0.
    int frameIndex = 0;
    // The chunk within its text, from 0.
    int chunkIndex = 0;
    int chunkCount = 0;
    // The utterance of a session, from 0; absent outside sessions.
    std::optional<int> utteranceIndex;

    friend bool operator==(const AudioFrame&, const AudioFrame&) = default;
};

// Frames as they are generated; ends normally (also when cancelled) or with the generation's error.
using AudioFrameStream = platform::AsyncThrowingStream<AudioFrame>;

} // namespace sonqua::PocketTtsSynthesizer
