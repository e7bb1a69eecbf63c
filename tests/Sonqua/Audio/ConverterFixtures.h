#pragma once

// Audio files for the conversion tests, made in the test: WAV written here, other formats made from a
// WAV by the ffmpeg program when the machine has it.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tamsel::testing {

// Sample `frame` of `channel`, in [−1, 1].
using SampleGenerator = std::function<float(std::int64_t frame, int channel)>;

inline SampleGenerator sineWave(double frequency, double rate, double amplitude = 0.5) {
    return [=](std::int64_t frame, int) {
        return static_cast<float>(amplitude *
                                  std::sin(2 * std::numbers::pi * frequency * double(frame) / rate));
    };
}

enum class WavSamples { int16, float32 };

// A canonical WAV file: PCM 16-bit or IEEE float 32-bit, interleaved, written block by block.
inline std::filesystem::path writeWav(const std::filesystem::path& path, int rate, int channels,
                                      std::int64_t frames, const SampleGenerator& sample,
                                      WavSamples type = WavSamples::int16) {
    const int bytesPerSample = type == WavSamples::int16 ? 2 : 4;
    const auto dataBytes = static_cast<std::uint32_t>(frames * channels * bytesPerSample);
    std::ofstream out(path, std::ios::binary);
    std::string bytes;
    const auto put = [&](std::uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(type == WavSamples::int16 ? 1 : 3, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * bytesPerSample), 4);
    put(static_cast<std::uint32_t>(channels * bytesPerSample), 2);
    put(static_cast<std::uint32_t>(bytesPerSample * 8), 2);
    bytes += "data";
    put(dataBytes, 4);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < channels; ++channel) {
            const float value = sample(frame, channel);
            if (type == WavSamples::int16) {
                put(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767.0f))), 2);
            } else {
                std::uint32_t word = 0;
                static_assert(sizeof word == sizeof value);
                std::memcpy(&word, &value, sizeof word);
                put(word, 4);
            }
        }
        if (bytes.size() >= (1 << 20)) {
            out << bytes;
            bytes.clear();
        }
    }
    out << bytes;
    return path;
}

// The program on PATH, if any.
inline std::optional<std::filesystem::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (!folder.empty() && std::filesystem::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

// `output` made from `input` by ffmpeg with `options` (for example "-c:a flac"); nothing when ffmpeg
// is missing or fails.
inline std::optional<std::filesystem::path> ffmpegConvert(const std::filesystem::path& input,
                                                          const std::filesystem::path& output,
                                                          const std::string& options) {
    const auto ffmpeg = findProgram("ffmpeg");
    if (!ffmpeg)
        return std::nullopt;
    const std::string command = "'" + ffmpeg->string() + "' -loglevel error -y -i '" + input.string() + "' " +
                                options + " '" + output.string() + "'";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    return output;
}

} // namespace tamsel::testing
