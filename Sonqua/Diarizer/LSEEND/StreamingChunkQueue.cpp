/*
 * Buffers incoming floats and hands out overlapping windows as views, without copying them.
 * Popping moves only the head, and past data is erased later, when an append would exceed the
 * capacity. A view must therefore be used before the next append or reset.
 */
#include "Sonqua/Diarizer/LSEEND/StreamingChunkQueue.h"

namespace sonqua {

StreamingChunkQueue::StreamingChunkQueue(std::size_t chunkLength, std::size_t leftContextLength,
                                         std::size_t rightContextLength, std::size_t floatsPerFrame)
    : stride(floatsPerFrame), contextFloats((leftContextLength + rightContextLength) * floatsPerFrame),
      chunkFloats(chunkLength * floatsPerFrame), paddedChunkFloats(chunkFloats + contextFloats),
      leftContextFloats(leftContextLength * floatsPerFrame) {
    reset();
}

std::size_t StreamingChunkQueue::readyChunks() const {
    // The second test keeps the unsigned subtraction below from wrapping. With chunks of 4 and a
    // context of 2, 15 unread floats give (15 − 2) / 4 = 3.
    if (chunkFloats == 0 || unreadFloats() < contextFloats) {
        return 0;
    }
    return (unreadFloats() - contextFloats) / chunkFloats;
}

void StreamingChunkQueue::makeRoom(std::size_t count) {
    if (buffer.capacity() < buffer.size() + count) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(head));
        head = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> values) {
    makeRoom(values.size());
    buffer.insert(buffer.end(), values.begin(), values.end());
}

void StreamingChunkQueue::append(std::size_t count, float value) {
    makeRoom(count);
    buffer.insert(buffer.end(), count, value);
}

std::optional<std::span<const float>> StreamingChunkQueue::popNextChunk() {
    if (unreadFloats() < paddedChunkFloats) {
        return std::nullopt;
    }
    const std::span<const float> window(buffer.data() + head, paddedChunkFloats);
    // Advances by the chunk alone, so the context floats stay unread for the next window.
    head += chunkFloats;
    return window;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks() {
    if (unreadFloats() < paddedChunkFloats || chunkFloats == 0) {
        return std::nullopt;
    }
    const std::size_t chunks = readyChunks();
    // With the numbers above the stretch is 3 × 4 + 2 = 14 floats and the head moves 12.
    const std::span<const float> stretch(buffer.data() + head, chunks * chunkFloats + contextFloats);
    head += chunks * chunkFloats;
    return stretch;
}

void StreamingChunkQueue::reset() {
    buffer.clear();
    buffer.reserve(2 * paddedChunkFloats);
    // The zeros stand in for the left context of the first real frame.
    buffer.assign(leftContextFloats, 0.0f);
    head = 0;
}

} // namespace sonqua
