/*
 * Turns a recording into conditioning frames for a voice and stores such frames as a bare float
 * file. Audio is resampled to 24 kHz, placed in the encoder's fixed-length input, and the
 * encoder's output is unpacked through its strides, cut to the frames the recording covers and, if
 * a projection is given, mapped through a 32-value latent space. Saving writes the prompt's floats
 * and loading rebuilds the frame count from the file's size alone, so both depend on rows of 1,024
 * values. The functions share no state except a logger, and failed checks surface as processing
 * errors.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCloner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "Platform/Accelerate/Float16.h"
#include "Platform/Accelerate/MatrixProduct.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/LittleEndian.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"

namespace sonqua::PocketTtsVoiceCloner {

namespace {

// 1,024 × 32 = 32,768 values, the exact length required of each projection matrix.
constexpr std::size_t projectionValues = embeddingDimension * latentDimension;

// A function-local static is built on first use, and C++ makes that initialization thread-safe.
const AppLogger& logger() {
    static const AppLogger shared("PocketTtsVoiceCloner");
    return shared;
}

// For messages only: the text is rounded, so comparisons must use the number itself. For example,
// 0.52 becomes "0.5".
std::string oneDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Log lines name a voice file through this, which leaves its directories out.
std::string lastPathComponent(const std::filesystem::path& file) {
    return file.filename().string();
}

// Frame-major n × D values of the first batch entry, honouring the array's strides.
std::vector<float> extractConditioning(const platform::MultiArray& output, std::size_t frames,
                                       std::size_t dimension) {
    const std::vector<std::size_t>& strides = output.strides();
    // Strides count elements, not bytes. With fewer than three of them the values are taken as
    // densely packed, frame after frame.
    const std::size_t frameStride = strides.size() < 3 ? dimension : strides[1];
    const std::size_t valueStride = strides.size() < 3 ? 1 : strides[2];
    // Padding after each frame or gaps between values rule out one bulk copy. With a frame stride
    // of 1,088 and 1,024 values per frame, frame 2 starts at source element 2,176 but at element
    // 2,048 of the result.
    const bool contiguous = valueStride == 1 && frameStride == dimension;
    std::vector<float> conditioning(frames * dimension);
    if (output.dataType() == platform::MultiArrayDataType::float16) {
        // Half floats are read as their raw 16-bit patterns and widened by the conversion routine.
        const auto* halves = output.data<std::uint16_t>();
        if (contiguous) {
            platform::convertHalfToFloat(halves, conditioning.data(), conditioning.size());
            return conditioning;
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // The source advances by the array's value stride and the destination by 1, so each
            // row of the result comes out packed whatever the source layout.
            platform::convertHalfToFloat(halves + frame * frameStride,
                                         static_cast<std::ptrdiff_t>(valueStride),
                                         conditioning.data() + frame * dimension, 1, dimension);
        }
        return conditioning;
    }
    if (output.dataType() == platform::MultiArrayDataType::float32) {
        const float* values = output.data<float>();
        if (contiguous) {
            std::copy_n(values, conditioning.size(), conditioning.begin());
            return conditioning;
        }
        for (std::size_t frame = 0; frame < frames; ++frame) {
            for (std::size_t value = 0; value < dimension; ++value) {
                conditioning[frame * dimension + value] = values[frame * frameStride + value * valueStride];
            }
        }
        return conditioning;
    }
    throw PocketTTSError::processingFailedError("Encoder conditioning must be float16 or float32");
}

// R = (C · P) · Tᵀ, the frames taken into the pack's latent space and out into its conditioning space.
std::vector<float> reproject(const std::vector<float>& conditioning, std::size_t frames,
                             const SpeakerProjection& projection) {
    // The multiplications below receive bare pointers and dimensions, so these length checks are
    // what keeps them inside the three buffers. They must stay ahead of the first product.
    if (conditioning.size() != frames * embeddingDimension ||
        projection.encoderRecoverPinv.size() != projectionValues ||
        projection.targetProj.size() != projectionValues) {
        throw PocketTTSError::processingFailedError(
            "Speaker projection needs 1024-value frames and two 1024 x 32 matrices");
    }
    // Going through 32 values keeps the intermediate small: 125 frames shrink from 128,000 values
    // to 4,000 and grow back to 128,000.
    std::vector<float> latent(frames * latentDimension);
    platform::multiplyMatrices(conditioning.data(), frames, embeddingDimension,
                               projection.encoderRecoverPinv.data(), latentDimension, latent.data());
    // The second product needs a right-hand factor of 32 rows by 1,024 columns, while the pack
    // stores 1,024 by 32. The value at row 2, column 5 moves from index 2 × 32 + 5 = 69 to 5 ×
    // 1,024 + 2 = 5,122.
    std::vector<float> transposed(projectionValues);
    for (std::size_t row = 0; row < embeddingDimension; ++row) {
        for (std::size_t column = 0; column < latentDimension; ++column) {
            transposed[column * embeddingDimension + row] =
                projection.targetProj[row * latentDimension + column];
        }
    }
    std::vector<float> result(frames * embeddingDimension);
    platform::multiplyMatrices(latent.data(), frames, latentDimension, transposed.data(), embeddingDimension,
                               result.data());
    return result;
}

} // namespace

std::vector<float> loadAudio(const std::filesystem::path& file) {
    try {
        const AudioConverter converter(static_cast<double>(sampleRate), false);
        std::vector<float> samples = converter.resampleAudioFile(file);
        // Thrown inside the try block, so the handler below catches it too and an empty recording
        // gets the same message prefix as a decoding failure.
        if (samples.empty()) {
            throw PocketTTSError::processingFailedError("Audio file contains no samples");
        }
        return samples;
    } catch (const std::exception& error) {
        throw PocketTTSError::processingFailedError(std::string("Failed to load audio file: ") +
                                                    error.what());
    }
}

PocketTtsVoiceData cloneVoice(std::span<const float> samples, const platform::Model& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const double duration = static_cast<double>(samples.size()) / sampleRate;
    // Tested on the unpadded length: 23,999 samples are refused and 24,000 pass. It runs before
    // any array is made or the encoder is called.
    if (duration < minDurationSeconds) {
        throw PocketTTSError::processingFailedError(
            "Audio too short for voice cloning: " + oneDecimal(duration) + "s (minimum 1.0s required)");
    }
    // Bounds the copy by both buffers: a longer recording gives only its first 240,000 samples, a
    // shorter one all it has.
    const std::size_t used = std::min(samples.size(), encoderInputSamples);
    const auto audio =
        platform::MultiArray::make({1, 1, encoderInputSamples}, platform::MultiArrayDataType::float32);
    std::copy_n(samples.begin(), used, audio->data<float>());
    logger().info("Encoding " + std::to_string(used) + " samples (" + oneDecimal(duration) + "s) " +
                  "padded/truncated to " + std::to_string(encoderInputSamples));

    platform::DictionaryFeatureProvider input;
    input.set("audio", platform::FeatureValue(audio));
    const platform::DictionaryFeatureProvider outputs = encoder.prediction(input);
    const std::optional<platform::FeatureValue> value = outputs.featureValue("conditioning");
    if (!value || !value->multiArrayValue()) {
        throw PocketTTSError::processingFailedError("Failed to get conditioning output from encoder");
    }
    const platform::MultiArray& output = *value->multiArrayValue();
    // The rank is tested first because the shape is indexed right after, here and for the frame
    // and value counts below.
    if (output.shape().size() < 3 || output.shape()[0] < 1) {
        throw PocketTTSError::processingFailedError(
            "Encoder conditioning must have the shape [1, frames, values]");
    }
    const std::size_t encodedFrames = output.shape()[1];
    const std::size_t dimension = output.shape()[2];
    // Rounds up so that a partly filled last frame is kept, and drops frames that cover only
    // padding. 24,000 samples give (24,000 + 1,919) / 1,920 = 13 frames; the full 240,000 give
    // 125, the most a voice file may hold. The encoder's own count caps the result, so extraction
    // never reads past its output.
    const std::size_t frames = std::min((used + frameSize - 1) / frameSize, encodedFrames);
    logger().info("Encoded to " + std::to_string(encodedFrames) + " frames, using " + std::to_string(frames));

    std::vector<float> conditioning = extractConditioning(output, frames, dimension);
    if (conditioning.size() != frames * dimension) {
        throw PocketTTSError::processingFailedError("Conditioning extraction mismatch: got " +
                                                    std::to_string(conditioning.size()) + ", expected " +
                                                    std::to_string(frames * dimension));
    }
    if (projection) {
        // The frame count is unchanged by the projection, so the same value serves as the prompt
        // length below.
        conditioning = reproject(conditioning, frames, *projection);
    }
    PocketTtsVoiceData voice;
    // The cache snapshot stays absent, which marks the result as an audio-prompt voice.
    voice.audioPrompt = std::move(conditioning);
    voice.promptLength = static_cast<int>(frames);
    return voice;
}

PocketTtsVoiceData cloneVoice(const std::filesystem::path& recording, const platform::Model& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    const std::vector<float> samples = loadAudio(recording);
    // The span only borrows the samples; the local vector owns them until the encoding call
    // returns.
    return cloneVoice(std::span<const float>(samples), encoder, projection);
}

void saveVoice(const PocketTtsVoiceData& voice, const std::filesystem::path& file) {
    std::string bytes;
    bytes.reserve(voice.audioPrompt.size() * sizeof(float));
    for (float value : voice.audioPrompt) {
        // Works on the bit pattern, so every value survives exactly and the file does not depend
        // on the machine's byte order. The lowest byte goes first: 1.0 is 0x3F800000 and is
        // written as 00 00 80 3F.
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((bits >> shift) & 0xFFU));
        }
    }
    platform::writeFileAtomically(file, bytes);
    logger().info("Saved voice to " + lastPathComponent(file) + " (" + std::to_string(bytes.size() / 1024) +
                  " KB)");
}

PocketTtsVoiceData loadVoice(const std::filesystem::path& file) {
    // A voice file is at most 500 KB; a far larger one is refused before it is read whole.
    constexpr std::size_t readLimit = 64 * 1024 * 1024;
    const std::string bytes = platform::readFile(file, readLimit);
    const std::size_t values = bytes.size() / sizeof(float);
    // Zero needs its own test, because 0 is divisible by 1,024 and an empty file would otherwise
    // pass as a voice of no frames.
    if (values == 0 || values % embeddingDimension != 0) {
        throw PocketTTSError::processingFailedError(
            "Invalid voice file size: " + std::to_string(bytes.size()) +
            " bytes (not divisible by embedding dim " + std::to_string(embeddingDimension) + ")");
    }
    const std::size_t frames = values / embeddingDimension;
    // 125 frames are 125 × 1,024 × 4 = 512,000 bytes. The check comes before the prompt is
    // allocated.
    if (frames > static_cast<std::size_t>(maxVoiceFrames)) {
        throw PocketTTSError::processingFailedError("Voice file too large: " + std::to_string(frames) +
                                                    " frames (max " + std::to_string(maxVoiceFrames) + ")");
    }
    PocketTtsVoiceData voice;
    voice.audioPrompt.resize(values);
    for (std::size_t index = 0; index < values; ++index) {
        // The inverse of the byte loop in saveVoice: value number `index` starts at byte 4 ×
        // index.
        voice.audioPrompt[index] =
            std::bit_cast<float>(platform::littleEndianUInt32(bytes, index * sizeof(float)));
    }
    voice.promptLength = static_cast<int>(frames);
    logger().info("Loaded voice from " + lastPathComponent(file) + ": " + std::to_string(frames) +
                  " frames (" + std::to_string(bytes.size() / 1024) + " KB)");
    return voice;
}

} // namespace sonqua::PocketTtsVoiceCloner
