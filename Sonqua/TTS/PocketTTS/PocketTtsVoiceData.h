#pragma once

#include <optional>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCacheSnapshot.h"

namespace sonqua {

// One voice: a shipped voice's cache snapshot, or a cloned voice's conditioning frames.
struct PocketTtsVoiceData {
    // promptLength rows of 1024 values, row-major; empty for a snapshot voice.
    std::vector<float> audioPrompt;
    // 0 for a snapshot voice.
    int promptLength = 0;
    // Absent for an audio-prompt voice.
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;

    friend bool operator==(const PocketTtsVoiceData&, const PocketTtsVoiceData&) = default;
};

} // namespace sonqua
