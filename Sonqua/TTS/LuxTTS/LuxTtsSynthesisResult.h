#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// One LuxTTS synthesis: the text spoken in the prompt's voice, without the re-created prompt.
struct LuxTtsSynthesisResult {
    // Mono, each in [−1, 1].
    std::vector<float> samples;
    int sampleRate = 48000;
    std::int64_t promptFrames = 0;
    std::int64_t generatedFrames = 0;
    // promptFrames + generatedFrames.
    std::int64_t featuresLength = 0;

    friend bool operator==(const LuxTtsSynthesisResult&, const LuxTtsSynthesisResult&) = default;
};

} // namespace sonqua
