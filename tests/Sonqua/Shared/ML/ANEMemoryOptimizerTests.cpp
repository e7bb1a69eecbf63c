/*
 * Exercises a buffer pool that hands out arrays by key, shape and element type, together with the
 * static view and copy helpers beside it. Pool tests compare the returned handles rather than
 * contents, since the question is whether the same array comes back. The copy test works on raw
 * memory and fills it with -1 beforehand, so that untouched positions stay visible. Failures of
 * all three kinds of call have to surface as DiarizerError.
 */
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/DiarizerError.h"

namespace {

using platform::MultiArrayDataType;
using sonqua::ANEMemoryOptimizer;
using sonqua::DiarizerError;

TEST(ANEMemoryOptimizerTest, PoolsOneArrayPerKeyAndShape) {
    ANEMemoryOptimizer optimizer;
    auto first = optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float32);
    EXPECT_EQ(optimizer.getPooledBuffer("vad_audio_input", {1, 4160}, MultiArrayDataType::float32), first);
    EXPECT_NE(optimizer.getPooledBuffer("vad_hidden_state", {1, 4160}, MultiArrayDataType::float32), first);

    // A known key with another shape or element type must not get the old array back, because its
    // size or layout would not fit. Once replaced, the new array is the one that repeated requests
    // return.
    auto reshaped = optimizer.getPooledBuffer("vad_audio_input", {1, 128}, MultiArrayDataType::float32);
    EXPECT_NE(reshaped, first);
    EXPECT_EQ(optimizer.getPooledBuffer("vad_audio_input", {1, 128}, MultiArrayDataType::float32), reshaped);
    EXPECT_NE(optimizer.getPooledBuffer("vad_audio_input", {1, 128}, MultiArrayDataType::float16), reshaped);

    optimizer.initializePooledBuffer("vad_cell_state", {1, 128}, MultiArrayDataType::float32);
    auto initialized = optimizer.getPooledBuffer("vad_cell_state", {1, 128}, MultiArrayDataType::float32);
    // Initializing a key that already has an array of the same shape puts a new one in its place,
    // so a handle fetched earlier no longer refers to the pooled array.
    optimizer.initializePooledBuffer("vad_cell_state", {1, 128}, MultiArrayDataType::float32);
    EXPECT_NE(optimizer.getPooledBuffer("vad_cell_state", {1, 128}, MultiArrayDataType::float32),
              initialized);

    optimizer.clearBufferPool();
    EXPECT_NE(optimizer.getPooledBuffer("vad_audio_input", {1, 128}, MultiArrayDataType::float32), reshaped);
}

TEST(ANEMemoryOptimizerTest, FailuresAreDiarizerErrors) {
    ANEMemoryOptimizer optimizer;
    auto pooled = optimizer.getPooledBuffer("big", {4, 16}, MultiArrayDataType::float32);
    try {
        // Even without row padding this asks for 2^29 × 3 floats of 4 bytes, 6 GiB. The request
        // must fail as a DiarizerError and not as an error of a lower layer.
        optimizer.getPooledBuffer("big", {std::size_t{1} << 29, 3}, MultiArrayDataType::float32);
        ADD_FAILURE();
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error, DiarizerError::memoryAllocationFailed());
        EXPECT_EQ(error.description(), "Failed to allocate ANE-aligned memory.");
    }
    // The failed request used the same key, yet the array pooled before it is still there.
    EXPECT_EQ(optimizer.getPooledBuffer("big", {4, 16}, MultiArrayDataType::float32), pooled);

    // The source holds 4 × 16 = 64 elements. A view of 3 × 16 = 48 from offset 16 ends exactly at
    // 64, while offset 17 would end at 65 and is refused.
    EXPECT_NO_THROW(ANEMemoryOptimizer::createZeroCopyView(*pooled, {3, 16}, 16));
    try {
        ANEMemoryOptimizer::createZeroCopyView(*pooled, {3, 16}, 17);
        ADD_FAILURE();
    } catch (const DiarizerError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerError::Case::invalidArrayBounds);
    }
}

TEST(ANEMemoryOptimizerTest, OptimizedCopyWritesRawPositionsAndPadsTheRest) {
    ANEMemoryOptimizer optimizer;
    const std::vector<float> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<float> twenty(20, 3);

    auto destination = optimizer.createAlignedArray({16}, MultiArrayDataType::float32);
    float* values = destination->data<float>();
    std::fill(values, values + 16, -1.0f);
    // Ten values from offset 4 fill positions 4 to 13. With padding on, the remaining 14 and 15
    // become 0, and the positions before the offset keep their -1.
    ANEMemoryOptimizer::optimizedCopy(ten, *destination, 4, true);
    EXPECT_EQ(std::vector<float>(values, values + 16),
              (std::vector<float>{-1, -1, -1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0}));

    std::fill(values, values + 16, -1.0f);
    ANEMemoryOptimizer::optimizedCopy(ten, *destination, 4, false);
    EXPECT_EQ(values[14], -1);

    // Only 16 - 4 = 12 places are left for twenty values, so the copy stops at the end of the
    // array and drops the other eight without an error.
    ANEMemoryOptimizer::optimizedCopy(twenty, *destination, 4, true);
    EXPECT_EQ(std::vector<float>(values + 4, values + 16), std::vector<float>(12, 3));

    auto integers = optimizer.createAlignedArray({16}, MultiArrayDataType::int32);
    ANEMemoryOptimizer::optimizedCopy(ten, *integers, 0, true);
    // Nothing is converted for an int32 destination: its first element reads 0, where a converting
    // copy would have put 1.
    EXPECT_EQ(integers->number(0), 0);

    // An offset past the 16 elements is an error, unlike a source that is merely too long.
    EXPECT_THROW(ANEMemoryOptimizer::optimizedCopy(ten, *destination, 17, true), DiarizerError);
}

} // namespace
