/*
 * Copies model outputs out of their storage layout into plain float vectors, and uses that to
 * carry the prefill's caches into the decoder state. Layout, type and size problems all surface as
 * ChatterboxError processingFailed.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxMLSupport.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "Platform/Accelerate/Float16.h"
#include "Sonqua/Shared/ML/HalfStateSeeding.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"

namespace sonqua::ChatterboxMLSupport {

std::vector<float> floatBuffer(const platform::MultiArray& array) {
    const std::vector<std::size_t>& shape = array.shape();
    const std::vector<std::size_t>& strides = array.strides();
    // Each row is copied as one run below, which is only right when neighbouring elements of the
    // last dimension are adjacent.
    if (strides.empty() || strides.back() != 1) {
        throw ChatterboxError::processingFailed(
            fmt::format("innermost stride [{}] unsupported", fmt::join(strides, ", ")));
    }
    const platform::MultiArrayDataType type = array.dataType();
    if (type != platform::MultiArrayDataType::float16 && type != platform::MultiArrayDataType::float32) {
        throw ChatterboxError::processingFailed("unexpected MLMultiArray dataType " +
                                                std::to_string(type.rawValue()));
    }
    const std::size_t count = array.count();
    const std::size_t inner = shape.empty() ? 1 : shape.back();
    std::vector<float> result(count);
    // Must come before the division: an empty array may have an innermost dimension of 0.
    if (count == 0) {
        return result;
    }
    const std::size_t rows = count / inner;
    for (std::size_t row = 0; row < rows; ++row) {
        std::size_t offset = 0;
        std::size_t remaining = row;
        // Splits the row number into one index per outer dimension, last one first. With shape [2,
        // 3, 4] and strides [24, 8, 1], row 4 gives index 1 and then 1, so it is read from offset
        // 8 + 24 = 32 and written at 4 * 4 = 16. A one-dimensional array skips the loop.
        for (std::size_t dimension = shape.size() - 1; dimension-- > 0;) {
            offset += (remaining % shape[dimension]) * strides[dimension];
            remaining /= shape[dimension];
        }
        float* destination = result.data() + row * inner;
        if (type == platform::MultiArrayDataType::float16) {
            platform::convertHalfToFloat(array.data<std::uint16_t>() + offset, destination, inner);
        } else {
            std::memcpy(destination, array.data<float>() + offset, inner * sizeof(float));
        }
    }
    return result;
}

void seedState(platform::ModelState& state, const platform::MultiArray& kvK, const platform::MultiArray& kvV,
               std::size_t layerCount, std::size_t layerElements) {
    // Both caches are converted first, so an unreadable one throws while the state is still
    // untouched.
    const std::vector<float> keys = floatBuffer(kvK);
    const std::vector<float> values = floatBuffer(kvV);
    try {
        seedHalfStateLayers(state, keys, values, layerCount, layerElements);
    } catch (const std::invalid_argument& error) {
        throw ChatterboxError::processingFailed(error.what());
    }
}

} // namespace sonqua::ChatterboxMLSupport
