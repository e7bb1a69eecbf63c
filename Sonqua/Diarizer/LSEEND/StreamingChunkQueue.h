#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace sonqua {

// A queue of frames read as overlapping windows: each window is a chunk plus left and right context,
// and consecutive windows advance by one chunk. Counts are in floats (frames × stride). Windows are
// views of the buffer, valid until the next append; read data is dropped only when an append would
// otherwise grow the buffer.
struct StreamingChunkQueue {
    // Floats per frame.
    std::size_t stride = 1;
    // Left plus right context.
    std::size_t contextFloats = 0;
    // The step between windows.
    std::size_t chunkFloats = 0;
    // The window length.
    std::size_t paddedChunkFloats = 0;
    std::size_t leftContextFloats = 0;
    // The first unread float.
    std::size_t head = 0;
    std::vector<float> buffer;

    // Lengths in frames. Starts with the left context as zeros, with room for two windows.
    StreamingChunkQueue(std::size_t chunkLength, std::size_t leftContextLength,
                        std::size_t rightContextLength, std::size_t floatsPerFrame);

    std::size_t unreadFloats() const { return buffer.size() - head; }
    bool hasChunk() const { return unreadFloats() >= paddedChunkFloats; }
    // Nothing held, read or unread.
    bool isEmpty() const { return buffer.empty(); }
    // Complete windows waiting.
    std::size_t readyChunks() const;

    void append(std::span<const float> values);
    void append(std::size_t count, float value);
    // One window; nothing when no whole window is unread.
    std::optional<std::span<const float>> popNextChunk();
    // Every complete window at once, as one stretch of n chunks plus the context.
    std::optional<std::span<const float>> popAllChunks();
    // Back to the state after construction.
    void reset();

    friend bool operator==(const StreamingChunkQueue&, const StreamingChunkQueue&) = default;

private:
    void makeRoom(std::size_t count);
};

} // namespace sonqua
