/*
 * Allocates, copies and clears the six recurrent arrays. New arrays come from one aligned
 * allocator, and copies respect strides, so source and destination may be padded differently.
 * Copying into an existing state and resetting both work in place, which keeps the output bindings
 * that LSEENDInput holds to those arrays valid.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDState.h"

#include <array>

#include "Sonqua/Shared/ML/ANEMemoryUtils.h"
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

std::shared_ptr<MultiArray> zeroedStateArray(std::vector<std::size_t> shape) {
    auto array = ANEMemoryUtils::createAlignedArray(shape, MultiArrayDataType::float32, true);
    // Filled explicitly, so a new state starts at zero whatever the allocator leaves in memory.
    resetData(*array, 0);
    return array;
}

std::shared_ptr<MultiArray> copiedStateArray(const MultiArray& source) {
    auto array = ANEMemoryUtils::createAlignedArray(source.shape(), source.dataType(), true);
    ANEMemoryUtils::strideAwareCopy(source, *array);
    return array;
}

// The pointers do not own the arrays and last only as long as the state holds them. The fixed
// order pairs source with destination in copy(destination). A new array must be added here, or
// that copy and reset() would pass over it.
std::array<MultiArray*, 6> stateArrays(const LSEENDState& state) {
    return {state.encRetKv.get(),  state.encRetScale.get(), state.encConvCache.get(),
            state.cnnWindow.get(), state.decRetKv.get(),    state.decRetScale.get()};
}

} // namespace

LSEENDState LSEENDState::make(const LSEENDMetadata& metadata) {
    const auto size = [](int value) { return static_cast<std::size_t>(value); };
    // For example, 256 units over 4 heads give 64, so each head's matrix is 64 × 64.
    const std::size_t headDim = size(metadata.headDim());
    return LSEENDState{
        .encRetKv = zeroedStateArray({size(metadata.encNLayers), 1, size(metadata.nHeads), headDim, headDim}),
        .encRetScale = zeroedStateArray({size(metadata.encNLayers), 1}),
        .encConvCache = zeroedStateArray(
            {size(metadata.encNLayers), 1, size(metadata.convKernelSize), size(metadata.nUnits)}),
        .cnnWindow = zeroedStateArray({1, size(metadata.nUnits), 2 * size(metadata.convDelay)}),
        .decRetKv = zeroedStateArray(
            {size(metadata.decNLayers), size(metadata.maxNspks), size(metadata.nHeads), headDim, headDim}),
        .decRetScale = zeroedStateArray({size(metadata.decNLayers), 1}),
    };
}

LSEENDState LSEENDState::copy() const {
    return LSEENDState{
        .encRetKv = copiedStateArray(*encRetKv),
        .encRetScale = copiedStateArray(*encRetScale),
        .encConvCache = copiedStateArray(*encConvCache),
        .cnnWindow = copiedStateArray(*cnnWindow),
        .decRetKv = copiedStateArray(*decRetKv),
        .decRetScale = copiedStateArray(*decRetScale),
    };
}

// Both states need all six arrays, since each pointer is dereferenced.
void LSEENDState::copy(LSEENDState& destination) const {
    const auto from = stateArrays(*this);
    const auto to = stateArrays(destination);
    for (std::size_t i = 0; i < from.size(); ++i) {
        ANEMemoryUtils::strideAwareCopy(*from[i], *to[i]);
    }
}

// Every record sharing these arrays sees the zeros too.
void LSEENDState::reset() {
    for (MultiArray* array : stateArrays(*this)) {
        resetData(*array, 0);
    }
}

} // namespace sonqua
