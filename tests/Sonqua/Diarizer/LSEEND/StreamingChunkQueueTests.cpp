/*
 * Feeds a queue known floats, pops windows and checks its public fields, so the overlap arithmetic
 * and the moment of compaction are fixed by number. A queue starts with zeros as left context. A
 * pop advances head by the chunk alone, leaving the context floats unread for the next window.
 */
#include "Sonqua/Diarizer/LSEEND/StreamingChunkQueue.h"

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// Copies the window because std::span has no operator== to compare it with a vector.
std::vector<float> queueValues(std::span<const float> values) {
    return {values.begin(), values.end()};
}

TEST(StreamingChunkQueueTest, WindowsOverlapByTheirContext) {
    StreamingChunkQueue queue(4, 2, 1, 1);
    EXPECT_EQ(queue.buffer, (std::vector<float>{0, 0}));
    EXPECT_EQ(queue.paddedChunkFloats, 7u);
    EXPECT_EQ(queue.readyChunks(), 0u);
    queue.append(std::vector<float>{1, 2, 3});
    EXPECT_FALSE(queue.popNextChunk());
    queue.append(std::vector<float>{4, 5});
    const auto window = queue.popNextChunk();
    ASSERT_TRUE(window);
    EXPECT_EQ(queueValues(*window), (std::vector<float>{0, 0, 1, 2, 3, 4, 5}));
    // Head moves by the chunk of 4, not the window of 7, so 3 floats stay as context.
    EXPECT_EQ(queue.head, 4u);
    EXPECT_EQ(queue.unreadFloats(), 3u);
    // Fewer unread floats than the context: nothing is ready.
    EXPECT_EQ(queue.readyChunks(), 0u);

    queue.reset();
    EXPECT_EQ(queue.buffer, (std::vector<float>{0, 0}));
    EXPECT_EQ(queue.head, 0u);
    EXPECT_FALSE(queue.isEmpty());
}

TEST(StreamingChunkQueueTest, AllWindowsComeAsOneStretch) {
    // Frames of two floats: context 4 floats, chunk 8.
    StreamingChunkQueue queue(4, 1, 1, 2);
    queue.append(std::vector<float>(22, 1.0f));
    ASSERT_EQ(queue.unreadFloats(), 24u);
    // (24 - 4) / 8 gives 2 chunks; the stretch shares one context, 2 * 8 + 4 = 20 floats.
    EXPECT_EQ(queue.readyChunks(), 2u);
    const auto stretch = queue.popAllChunks();
    ASSERT_TRUE(stretch);
    EXPECT_EQ(stretch->size(), 20u);
    EXPECT_EQ(queue.unreadFloats(), 8u);
    EXPECT_FALSE(queue.popAllChunks());
}

TEST(StreamingChunkQueueTest, ReadDataGoesOnlyWhenTheBufferWouldGrow) {
    StreamingChunkQueue queue(4, 2, 1, 1);
    queue.append(8, 1.0f);
    ASSERT_TRUE(queue.popNextChunk());
    EXPECT_EQ(queue.head, 4u);
    queue.append(4, 2.0f);
    EXPECT_EQ(queue.head, 4u);
    queue.append(std::vector<float>(20, 3.0f));
    EXPECT_EQ(queue.head, 0u);
    // 14 buffered minus 4 read plus 20 new leaves 30, now starting at index 0.
    EXPECT_EQ(queue.unreadFloats(), 30u);
    EXPECT_EQ(queue.buffer.front(), 1.0f);
}

} // namespace
} // namespace sonqua
