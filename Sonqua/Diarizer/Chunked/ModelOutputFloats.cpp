/*
 * Flattens the leading elements of a model output into a float vector, in bulk where the memory
 * layout allows it.
 */
#include "Sonqua/Diarizer/Chunked/ModelOutputFloats.h"

#include "Platform/Accelerate/VectorCopy.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace sonqua {

std::vector<float> ModelOutputFloats::leading(const platform::MultiArray& array, std::size_t count) {
    std::vector<float> values(count);
    // Strides with padding leave gaps between rows, and a block copy would pick those up as
    // values.
    const bool dense = array.strides() == platform::MultiArrayLayout::denseStrides(array.shape());
    if (dense && array.dataType() == platform::MultiArrayDataType::float32) {
        platform::copyFloats(array.data<float>(), values.data(), count);
        return values;
    }
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

} // namespace sonqua
