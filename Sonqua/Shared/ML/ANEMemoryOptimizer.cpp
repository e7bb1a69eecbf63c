/*
 * Keeps named arrays for reuse and wraps the allocation and view helpers so that their failures
 * surface as diarizer errors. Each pool operation holds the lock throughout, allocation included,
 * so two threads asking for the same key, shape and type get the same array. The lock does not
 * cover the contents of arrays already handed out, so callers must coordinate their use.
 */
#include "Sonqua/Shared/ML/ANEMemoryOptimizer.h"

#include "Platform/Accelerate/VectorCopy.h"
#include "Sonqua/Shared/DiarizerError.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

std::shared_ptr<MultiArray> ANEMemoryOptimizer::createAlignedArray(const std::vector<std::size_t>& shape,
                                                                   MultiArrayDataType dataType) const {
    try {
        return ANEMemoryUtils::createAlignedArray(shape, dataType, true);
    } catch (const platform::Error&) {
        throw DiarizerError::memoryAllocationFailed();
    }
}

std::shared_ptr<MultiArray> ANEMemoryOptimizer::getPooledBuffer(const std::string& key,
                                                                const std::vector<std::size_t>& shape,
                                                                MultiArrayDataType dataType) {
    std::lock_guard guard(bufferLock_);
    auto pooled = bufferPool_.find(key);
    if (pooled != bufferPool_.end() && pooled->second->shape() == shape &&
        pooled->second->dataType() == dataType) {
        // A reused array keeps the values of its last use; only a newly made one is zero-filled.
        return pooled->second;
    }
    // Allocating before the insert leaves the old entry in place if this throws. Holders of a
    // replaced array keep it alive through their own shared pointer.
    auto array = createAlignedArray(shape, dataType);
    bufferPool_.insert_or_assign(key, array);
    return array;
}

void ANEMemoryOptimizer::initializePooledBuffer(const std::string& key, const std::vector<std::size_t>& shape,
                                                MultiArrayDataType dataType) {
    std::lock_guard guard(bufferLock_);
    bufferPool_.insert_or_assign(key, createAlignedArray(shape, dataType));
}

void ANEMemoryOptimizer::clearBufferPool() {
    std::lock_guard guard(bufferLock_);
    bufferPool_.clear();
}

void ANEMemoryOptimizer::optimizedCopy(std::span<const float> source, MultiArray& destination,
                                       std::size_t offset, bool pad) {
    if (destination.dataType() != MultiArrayDataType::float32) {
        return;
    }
    const std::size_t count = destination.count();
    if (offset > count) {
        throw DiarizerError::invalidArrayBounds();
    }
    // With count 10, offset 8 and 5 source values, n is 2. With offset 4 and 3 values, n is 3 and
    // padding clears the last 3 positions.
    const std::size_t n = std::min(count - offset, source.size());
    float* values = destination.data<float>();
    platform::copyFloats(source.data(), values + offset, n);
    if (pad) {
        platform::clearFloats(values + offset + n, count - offset - n);
    }
}

std::shared_ptr<MultiArray> ANEMemoryOptimizer::createZeroCopyView(const MultiArray& source,
                                                                   const std::vector<std::size_t>& shape,
                                                                   std::size_t offset) {
    try {
        // The helper takes the offset before the shape, the reverse of this method.
        return ANEMemoryUtils::createZeroCopyView(source, offset, shape);
    } catch (const ANEMemoryUtils::ANEMemoryError&) {
        throw DiarizerError::invalidArrayBounds();
    }
}

} // namespace sonqua
