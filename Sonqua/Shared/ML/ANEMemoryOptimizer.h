#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

namespace sonqua {

// A pool of aligned arrays by name, shared by the callers of one model object, plus the
// copy and view helpers the diarizer models use. Failures are DiarizerError.
class ANEMemoryOptimizer {
public:
    static constexpr std::size_t aneAlignment = ANEMemoryUtils::aneAlignment;
    static constexpr std::size_t aneTileSize = ANEMemoryUtils::aneTileSize;

    ANEMemoryOptimizer() = default;
    ANEMemoryOptimizer(const ANEMemoryOptimizer&) = delete;
    ANEMemoryOptimizer& operator=(const ANEMemoryOptimizer&) = delete;

    // A new zero-filled array in the platform's row layout; throws memoryAllocationFailed.
    std::shared_ptr<platform::MultiArray> createAlignedArray(const std::vector<std::size_t>& shape,
                                                             platform::MultiArrayDataType dataType) const;
    // The array pooled under the key when its shape and element type match, else a new one
    // that replaces it in the pool. The pool never shrinks on its own.
    std::shared_ptr<platform::MultiArray> getPooledBuffer(const std::string& key,
                                                          const std::vector<std::size_t>& shape,
                                                          platform::MultiArrayDataType dataType);
    // Pools a new array under the key whatever was there.
    void initializePooledBuffer(const std::string& key, const std::vector<std::size_t>& shape,
                                platform::MultiArrayDataType dataType);
    void clearBufferPool();

    // Copies min(destination count − offset, source size) values to raw element positions
    // offset, offset + 1, ... of a float32 destination (treated as contiguous) and, with
    // `pad`, zeroes the positions after them up to the destination's count. A destination of
    // another element type is left alone; an offset beyond its count throws invalidArrayBounds.
    static void optimizedCopy(std::span<const float> source, platform::MultiArray& destination,
                              std::size_t offset, bool pad);
    // A view in the platform's row layout from element `offset` of `source`; throws invalidArrayBounds
    // when it would reach past the source's end.
    static std::shared_ptr<platform::MultiArray> createZeroCopyView(const platform::MultiArray& source,
                                                                    const std::vector<std::size_t>& shape,
                                                                    std::size_t offset);

private:
    std::mutex bufferLock_;
    std::map<std::string, std::shared_ptr<platform::MultiArray>> bufferPool_;
};

} // namespace sonqua
