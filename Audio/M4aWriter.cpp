/*
 * Forwards samples to the platform encoder, with construction, writing and finishing each run
 * inside reportingAudioFileErrors().
 */
#include "Audio/M4aWriter.h"

#include "Audio/AudioFileError.h"
#include "Platform/Media/AudioFileEncoder.h"

namespace tamsel {
namespace {

constexpr int m4aSampleRate = 16000;
constexpr std::int64_t m4aBitRate = 32000;

} // namespace

M4aWriter::M4aWriter(const std::filesystem::path& path)
    : encoder_(reportingAudioFileErrors(
          [&] { return std::make_unique<platform::AudioFileEncoder>(path, m4aSampleRate, m4aBitRate); })) {}

// Defined here because destroying the unique_ptr needs the full encoder type, which the header
// only declares.
M4aWriter::~M4aWriter() = default;

void M4aWriter::write(std::span<const float> samples) {
    reportingAudioFileErrors([&] { encoder_->write(samples); });
}

void M4aWriter::finish() {
    reportingAudioFileErrors([&] { encoder_->finish(); });
}

} // namespace tamsel
