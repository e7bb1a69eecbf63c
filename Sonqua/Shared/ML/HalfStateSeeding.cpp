/*
 * Seeds a decoder state in two passes over the same layers: checkBuffer tests each key and value
 * buffer, then writeBlock fills them. The split means a bad buffer in the last layer is found
 * while the first is still untouched.
 */
#include "Sonqua/Shared/ML/HalfStateSeeding.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua {

namespace {

// Looks the name up in the list first, so withMultiArray is only asked for tensors the state
// reports.
void checkBuffer(platform::ModelState& state, const std::vector<std::string>& names, const std::string& name,
                 std::size_t layerElements) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        throw std::invalid_argument("state tensor " + name + " missing");
    }
    state.withMultiArray(name, [&](platform::MultiArray& buffer) {
        // writeBlock fills one contiguous run from the start of the storage, so padded or
        // reordered strides would put values in the wrong elements.
        if (buffer.dataType() != platform::MultiArrayDataType::float16 ||
            buffer.strides() != platform::MultiArrayLayout::denseStrides(buffer.shape())) {
            throw std::invalid_argument("state tensor " + name + " is not dense float16");
        }
        if (buffer.count() < layerElements) {
            throw std::invalid_argument("state tensor " + name + " holds " + std::to_string(buffer.count()) +
                                        " values, fewer than " + std::to_string(layerElements));
        }
    });
}

// Checks nothing itself and relies on checkBuffer having passed this name. The half floats are
// written as raw 16-bit patterns.
void writeBlock(platform::ModelState& state, const std::string& name, const float* block,
                std::size_t layerElements) {
    state.withMultiArray(name, [&](platform::MultiArray& buffer) {
        platform::convertFloatToHalf(block, buffer.data<std::uint16_t>(), layerElements);
    });
}

} // namespace

void seedHalfStateLayers(platform::ModelState& state, std::span<const float> keys,
                         std::span<const float> values, std::size_t layerCount, std::size_t layerElements,
                         const std::string& keyPrefix, const std::string& valuePrefix) {
    // Dividing instead of multiplying layerCount by layerElements keeps a huge count from
    // overflowing past the test. With 1000 keys, 900 values and layers of 300, 900 / 300 allows 3
    // layers, so 4 throws. The zero test guards the division; blocks are then empty.
    if (layerElements != 0 && layerCount > std::min(keys.size(), values.size()) / layerElements) {
        throw std::invalid_argument("cache holds " + std::to_string(std::min(keys.size(), values.size())) +
                                    " values, fewer than " + std::to_string(layerCount) + " layers of " +
                                    std::to_string(layerElements));
    }
    const std::vector<std::string> names = state.stateNames();
    for (std::size_t layer = 0; layer < layerCount; ++layer) {
        checkBuffer(state, names, keyPrefix + std::to_string(layer), layerElements);
        checkBuffer(state, names, valuePrefix + std::to_string(layer), layerElements);
    }
    for (std::size_t layer = 0; layer < layerCount; ++layer) {
        // The check above keeps offset + layerElements within both spans for every layer.
        const std::size_t offset = layer * layerElements;
        writeBlock(state, keyPrefix + std::to_string(layer), keys.data() + offset, layerElements);
        writeBlock(state, valuePrefix + std::to_string(layer), values.data() + offset, layerElements);
    }
}

} // namespace sonqua
