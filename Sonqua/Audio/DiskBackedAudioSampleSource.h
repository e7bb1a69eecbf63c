#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "Platform/Foundation/MappedFile.h"
#include "Sonqua/Audio/AudioSampleSource.h"

namespace sonqua {

// A sample source over a memory-mapped temporary file of raw 32-bit floats (native byte order,
// one channel, no header), so a long recording costs address space instead of resident memory.
// Copies share the mapping and the file: cleanup() on one removes the file behind all of them,
// while the mapping stays readable until the last copy is gone.
class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    static constexpr std::int64_t floatStride = 4;

    // Maps a finished sample file and takes it over: cleanup() removes it. A trailing partial
    // sample is ignored. Throws platform::FileError when the file cannot be opened or mapped.
    static DiskBackedAudioSampleSource mapFile(const std::filesystem::path& file);

    // The file's whole content as mapped.
    std::span<const std::byte> mappedData() const;
    const std::filesystem::path& fileURL() const { return fileURL_; }

    std::int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(std::span<float> into, std::int64_t offset, std::int64_t count) const override;

    // Removes the file; a failure (the file already gone, a second call) is ignored.
    void cleanup() const;

private:
    DiskBackedAudioSampleSource(std::shared_ptr<const platform::MappedFile> mapping,
                                std::filesystem::path file);

    std::shared_ptr<const platform::MappedFile> mapping_;
    std::filesystem::path fileURL_;
    std::int64_t sampleCount_ = 0;
};

} // namespace sonqua
