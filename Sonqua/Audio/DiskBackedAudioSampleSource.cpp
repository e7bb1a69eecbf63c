#include "Sonqua/Audio/DiskBackedAudioSampleSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <sys/mman.h>

#include "Platform/Foundation/File.h"

namespace sonqua {

// A read-only private mapping of a whole file; an empty file maps nothing.
class DiskBackedAudioSampleSource::Mapping {
public:
    explicit Mapping(const std::filesystem::path& file) {
        const platform::File opened = platform::File::openForReading(file);
        size_ = static_cast<std::size_t>(std::max<std::int64_t>(opened.size(), 0));
        if (size_ > 0) {
            void* address = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, opened.descriptor(), 0);
            if (address == MAP_FAILED) {
                throw platform::fileError("map", file, errno);
            }
            data_ = static_cast<const std::byte*>(address);
        }
        // The mapping outlives the descriptor.
    }
    ~Mapping() {
        if (data_ != nullptr) {
            ::munmap(const_cast<std::byte*>(data_), size_);
        }
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    std::span<const std::byte> bytes() const { return {data_, size_}; }

private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
};

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::shared_ptr<const Mapping> mapping,
                                                         std::filesystem::path file)
    : mapping_(std::move(mapping)), fileURL_(std::move(file)),
      sampleCount_(static_cast<std::int64_t>(mapping_->bytes().size()) / floatStride) {}

DiskBackedAudioSampleSource DiskBackedAudioSampleSource::mapFile(const std::filesystem::path& file) {
    return DiskBackedAudioSampleSource(std::make_shared<const Mapping>(file), file);
}

std::span<const std::byte> DiskBackedAudioSampleSource::mappedData() const {
    return mapping_->bytes();
}

void DiskBackedAudioSampleSource::copySamples(std::span<float> into, std::int64_t offset,
                                              std::int64_t count) const {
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
