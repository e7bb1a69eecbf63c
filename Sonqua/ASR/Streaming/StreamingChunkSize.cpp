/*
 * Answers each size question about a window from one constant table, using the enum value as the
 * row index.
 */
#include "Sonqua/ASR/Streaming/StreamingChunkSize.h"

#include <array>

namespace sonqua {

namespace {

struct ChunkGeometry {
    StreamingChunkSize::Case value;
    std::int64_t chunkSamples;
    std::int64_t shiftSamples;
    std::int64_t durationMs;
    std::int64_t melFrames;
    std::int64_t validOutputLen;
    std::int64_t preCacheSize;
    std::string_view modelSubdirectory;
};

// Row order must follow the order of Case, since chunkGeometry() indexes by position and does not
// look at `value`. The 320 row is the one whose name and window differ: 10080 samples at 16 kHz
// are 630 ms, while its shift of 5120 is 320 ms. Windows overlap by chunkSamples - shiftSamples:
// 1280, 4960 and 0 samples.
constexpr std::array<ChunkGeometry, 3> chunkGeometries{{
    {StreamingChunkSize::Case::ms160, 2560, 1280, 160, 17, 2, 16, "160ms"},
    {StreamingChunkSize::Case::ms320, 10080, 5120, 630, 64, 4, 9, "320ms"},
    {StreamingChunkSize::Case::ms1280, 20480, 20480, 1280, 129, 16, 16, "1280ms"},
}};

const ChunkGeometry& chunkGeometry(StreamingChunkSize::Case value) {
    // Unchecked indexing: a new Case needs its row here before it is used.
    return chunkGeometries[static_cast<std::size_t>(value)];
}

constexpr std::array<StreamingChunkSize, 3> chunkSizeCases{
    StreamingChunkSize::ms160, StreamingChunkSize::ms320, StreamingChunkSize::ms1280};

} // namespace

std::span<const StreamingChunkSize> StreamingChunkSize::allCases() {
    return chunkSizeCases;
}

std::int64_t StreamingChunkSize::chunkSamples() const {
    return chunkGeometry(value_).chunkSamples;
}

std::int64_t StreamingChunkSize::shiftSamples() const {
    return chunkGeometry(value_).shiftSamples;
}

std::int64_t StreamingChunkSize::durationMs() const {
    return chunkGeometry(value_).durationMs;
}

std::int64_t StreamingChunkSize::melFrames() const {
    return chunkGeometry(value_).melFrames;
}

std::int64_t StreamingChunkSize::validOutputLen() const {
    return chunkGeometry(value_).validOutputLen;
}

std::int64_t StreamingChunkSize::preCacheSize() const {
    return chunkGeometry(value_).preCacheSize;
}

std::string_view StreamingChunkSize::modelSubdirectory() const {
    return chunkGeometry(value_).modelSubdirectory;
}

} // namespace sonqua
