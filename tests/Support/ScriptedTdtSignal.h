#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsel::testing {

// A synthetic recording for the scripted TDT model set (ScriptedTdtModels): each 80 ms frame
// (1280 samples) carries the tokens the models will decode there, each with its duration class
// and probability, and the duration class of the blank the frame gives once its tokens are out.
// The values sit in the frame's first samples; a frame without tokens or blank class is silence.
// A marked signal starts each such frame with `marker` and the values after it, so a recognizer
// made with `findsFrames` finds the frame wherever the audio it is given begins, as in audio
// captured at the sound server's own moments.
class ScriptedTdtSignal {
public:
    static constexpr std::size_t samplesPerFrame = 1280;
    static constexpr std::size_t maxTokensPerFrame = 8;
    // The two samples that start a marked frame: a jump no other part of a signal makes, nor a tone
    // or speech, held exactly by 16-bit samples.
    static constexpr float marker[2] = {-0.5f, 0.5f};
    static constexpr std::size_t markerSamples = 2;

    // How a frame's values are laid out, in the signal and in the encoder's frames.
    struct Layout {
        // Signal: [0] token count, [1] blank duration class − 1, then per token id, class, probability.
        static constexpr std::size_t signalHeader = 2;
        // Encoder frame: [0] frame index + 1 (0 for a silenced frame), [1] index of the frame's
        // first token in the window, [2] token count, [3] blank duration class − 1, then the tokens.
        static constexpr std::size_t encoderHeader = 4;
        static constexpr std::size_t tokenWidth = 3;
        static constexpr std::size_t encoderWidth = encoderHeader + tokenWidth * maxTokensPerFrame;
    };

    // `sampleCount` samples of silence. Values are written divided by `scale` (for models whose
    // signalScale is the same), after a marker in marked signals.
    explicit ScriptedTdtSignal(std::size_t sampleCount, float scale = 1.0f, bool marked = false);

    // Adds a token after the frame's earlier ones. Throws std::out_of_range for a frame outside
    // the signal or a full frame.
    ScriptedTdtSignal& token(std::int64_t frame, int tokenId, int durationClass = 1,
                             float probability = 0.9f);
    // The duration class of the frame's blank (1 unless set).
    ScriptedTdtSignal& blankDuration(std::int64_t frame, int durationClass);

    const std::vector<float>& samples() const { return samples_; }
    std::vector<float>& samples() { return samples_; }

private:
    float* frameStart(std::int64_t frame);

    std::vector<float> samples_;
    float scale_;
    bool marked_;
};

} // namespace tamsel::testing
