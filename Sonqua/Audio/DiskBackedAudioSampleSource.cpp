/*
 * Serves samples straight from a shared file mapping: mapFile() maps the file and derives the
 * sample count from its size, and copySamples() copies byte ranges out of it.
 */
#include "Sonqua/Audio/DiskBackedAudioSampleSource.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace sonqua {

// The count is read from mapping_, not from the parameter, which has been moved from by then. A
// file of 10 bytes counts as 2 samples.
DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const platform::MappedFile> mapping,
                                                         std::filesystem::path file)
    : mapping_(std::move(mapping)), fileURL_(std::move(file)),
      sampleCount_(static_cast<std::int64_t>(mapping_->size()) / floatStride) {}

DiskBackedAudioSampleSource DiskBackedAudioSampleSource::mapFile(const std::filesystem::path& file) {
    return DiskBackedAudioSampleSource(std::make_shared<const platform::MappedFile>(file), file);
}

std::span<const std::byte> DiskBackedAudioSampleSource::mappedData() const {
    const std::string_view bytes = mapping_->bytes();
    return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()};
}

void DiskBackedAudioSampleSource::copySamples(std::span<float> into, std::int64_t offset,
                                              std::int64_t count) const {
    // A negative offset is raised to 0 before the limit is computed, so the byte offset below
    // cannot point before the mapping.
    offset = std::max<std::int64_t>(offset, 0);
    const std::int64_t n = copyableCount(sampleCount_, into.size(), offset, count);
    if (n > 0) {
        std::memcpy(into.data(), mapping_->bytes().data() + offset * floatStride,
                    static_cast<std::size_t>(n * floatStride));
    }
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

} // namespace sonqua
