/*
 * Encodes a 16-bit mono WAV recording to an m4a beside it, then decodes the result to prove that
 * no frame was lost. compress checks the paths and the layout and cleans up after a failure;
 * encode streams the samples through fixed buffers, so memory use does not grow with the
 * recording.
 */
#include "Audio/Files/WavCompressor.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <new>
#include <system_error>

#include "Audio/Capture/PCM16.h"
#include "Audio/Files/AudioFileError.h"
#include "Audio/Files/WavWriter.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "Platform/Media/AudioFileEncoder.h"

namespace tamsel {
namespace {

constexpr std::int64_t bufferFrames = 16000;
constexpr int compressedSampleRate = 16000;
constexpr std::int64_t compressedBitRate = 32000;

void encode(const std::filesystem::path& input, const std::filesystem::path& output) {
    platform::File file(input, O_RDONLY);
    const std::int64_t size = file.size();
    // The data after the header must be whole 2-byte samples; a header alone is valid and gives 0
    // frames.
    if (size < WavWriter::headerBytes || (size - WavWriter::headerBytes) % 2 != 0) {
        throw WavWriterError(2, "Invalid saved PCM range");
    }
    const std::int64_t frames = (size - WavWriter::headerBytes) / 2;
    platform::AudioFileEncoder encoder(output, compressedSampleRate, compressedBitRate);

    std::vector<std::uint8_t> bytes;
    std::vector<float> samples;
    try {
        bytes.resize(2 * bufferFrames);
        samples.resize(bufferFrames);
    } catch (const std::bad_alloc&) {
        throw WavWriterError(3, "No buffer for 1 ch, 16000 Hz, Float32");
    }
    for (std::int64_t position = 0; position < frames;) {
        // A recording of 35,000 frames is read as 16,000, 16,000 and 3,000.
        const std::int64_t count = std::min(bufferFrames, frames - position);
        const std::size_t got = file.readAt(bytes.data(), static_cast<std::size_t>(2 * count),
                                            WavWriter::headerBytes + 2 * position);
        // A short read counts only whole samples: 7 bytes give 3, and the odd byte is read again
        // because position moves by 3.
        const auto delivered = static_cast<std::int64_t>(got / 2);
        if (delivered == 0) {
            // The file ended before its measured size; the frame count check below then reports
            // the missing frames.
            break;
        }
        for (std::int64_t i = 0; i < delivered; ++i) {
            // Low byte first: the bytes 0x00 0x80 form 0x8000, which the cast turns into −32768.
            samples[static_cast<std::size_t>(i)] =
                floatFromPCM16(static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
        }
        encoder.write(std::span<const float>(samples.data(), static_cast<std::size_t>(delivered)));
        position += delivered;
    }
    // The encoder must complete the file before the decoder below opens it.
    encoder.finish();

    // Frames a decoder reads back from the compressed file, priming and padding excluded.
    const std::int64_t compressed = platform::AudioFileDecoder(output).skipToEnd();
    if (compressed != frames) {
        throw WavWriterError(4, fmt::format("Compressed {} of {} frames", compressed, frames));
    }
}

} // namespace

std::filesystem::path WavCompressor::compress(const std::filesystem::path& url) {
    std::filesystem::path output = url;
    output.replace_extension("m4a");
    // The output would replace the recording itself (and a failure would then remove it).
    if (output == url) {
        // Thrown outside the try block, so the cleanup cannot delete the input.
        throw WavWriterError(2, "Invalid WAV file");
    }
    try {
        // Only our own layout is read, so the frames compressed are the frames pcmFrames() counts.
        WavWriter::readPCM16(url, 0, 0);
        reportingAudioFileErrors([&] { encode(url, output); });
    } catch (...) {
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, so the caller gets the
        // original error.
        std::filesystem::remove(output, ignored);
        throw;
    }
    return output;
}

} // namespace tamsel
