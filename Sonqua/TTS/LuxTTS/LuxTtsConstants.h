#pragma once

#include <array>
#include <cstdint>

namespace sonqua {

// The fixed geometry of the LuxTTS engine: sample rates, mel features, model shapes and solver settings.
struct LuxTtsConstants {
    LuxTtsConstants() = delete;

    // The prompt audio and the mel features.
    static constexpr int melSampleRate = 24000;
    // Synthesised audio.
    static constexpr int outputSampleRate = 48000;
    // FFT and window length of the mel front end.
    static constexpr int nFFT = 1024;
    // Mel hop in samples at 24 kHz.
    static constexpr int hopLength = 256;
    static constexpr int nMels = 100;
    // Floor before the logarithm; its logarithm marks silence in the vocoder input.
    static constexpr float logMelFloor = 1e-7f;
    // log mel × featScale is a decoder feature; a decoder feature ÷ featScale is vocoder input.
    static constexpr float featScale = 0.1f;
    // Text-encoder positions: prompt and text tokens and one pad slot must fit.
    static constexpr int maxTokens = 256;
    // Flow-decoder frames: prompt and generated frames must fit.
    static constexpr int maxFrames = 1024;
    // Values per feature frame.
    static constexpr int featDim = 100;
    // Flow-matching solver steps.
    static constexpr int numSteps = 4;
    // Time-schedule shift.
    static constexpr double tShift = 0.5;
    // Classifier-free guidance scale passed to the decoder.
    static constexpr float guidanceScale = 3.0f;
    // Speaking-rate factor offered to callers.
    static constexpr float defaultSpeed = 1.0f;
    // Prompts quieter than this are boosted to it.
    static constexpr float targetRms = 0.1f;
    // Prompt audio beyond this (120000 samples at 24 kHz) is cut.
    static constexpr double maxPromptSeconds = 5.0;
    // Fixed vocoder input lengths in frames, ascending.
    static constexpr std::array<int, 2> vocoderBuckets{282, 555};
    // Output samples per feature frame at 48 kHz.
    static constexpr int hop48k = 512;
    // Noise seed offered to callers.
    static constexpr std::uint64_t defaultSeed = 42;
};

} // namespace sonqua
