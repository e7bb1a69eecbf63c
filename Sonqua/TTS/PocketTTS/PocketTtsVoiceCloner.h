#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceData.h"

namespace platform {
class Model;
}

namespace sonqua::PocketTtsVoiceCloner {

// Sample rate the encoder takes, Hz.
inline constexpr int sampleRate = 24000;
// Samples per encoder frame (80 ms).
inline constexpr std::size_t frameSize = 1920;
// The encoder's fixed input length (10 s).
inline constexpr std::size_t encoderInputSamples = 240000;
// The most frames a voice holds.
inline constexpr int maxVoiceFrames = 125;
inline constexpr double minDurationSeconds = 1.0;
// Longer recordings are cut to this length.
inline constexpr double maxDurationSeconds = 10.0;
// Values per conditioning frame, which the voice file and the reprojection rely on.
inline constexpr std::size_t embeddingDimension = 1024;
inline constexpr std::size_t latentDimension = 32;

// Maps the frames of an encoder that does not belong to the pack into the pack's conditioning space.
struct SpeakerProjection {
    // 1024 × 32, row-major: one encoder frame to 32 latent values.
    std::vector<float> encoderRecoverPinv;
    // 1024 × 32, row-major: its transpose maps 32 latent values to one frame of the pack.
    std::vector<float> targetProj;
};

// Conditioning frames of a recording of 24 kHz mono samples: at least 1 s, padded with silence or cut
// to the encoder's 10 s, one frame per 1,920 samples used. Throws PocketTTSError processingFailed for a
// short recording or an encoder output of the wrong shape; the encoder's errors pass unchanged.
PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::Model& encoder,
                              const std::optional<SpeakerProjection>& projection = std::nullopt);
// The same for an audio file, read through loadAudio.
PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording, const platform::Model& encoder,
                              const std::optional<SpeakerProjection>& projection = std::nullopt);

// Writes the voice's audio prompt as raw little-endian float32 values, no header; the file's size
// gives the frame count. Any voice is written, also one that will not load again.
void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file);
// Reads a file written by saveVoice: 1 to 125 frames of 1,024 values. Throws PocketTTSError
// processingFailed for any other size and platform::FileError when it cannot be read.
PocketTtsVoiceData loadVoice(const std::filesystem::path& file);

// The file decoded to 24 kHz mono float samples. Throws PocketTTSError processingFailed
// "Failed to load audio file: " and the failure's description, also for a file without samples.
std::vector<float> loadAudio(const std::filesystem::path& file);

} // namespace sonqua::PocketTtsVoiceCloner
