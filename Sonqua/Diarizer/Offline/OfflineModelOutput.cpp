/*
 * Copies the leading values of a named model output into a plain float vector. Presence, element
 * type and size are checked in that order, and a failed check throws before an element is read.
 * Dense float32 arrays are then copied in one block, while other accepted arrays are read one
 * element at a time.
 */
#include "Sonqua/Diarizer/Offline/OfflineModelOutput.h"

#include <fmt/format.h>

#include "Platform/Accelerate/VectorCopy.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"

namespace sonqua {

std::vector<float> OfflineModelOutput::leadingFloats(const platform::FeatureProvider& output,
                                                     const std::string& model, const std::string& name,
                                                     std::size_t count, const std::string& missingMessage) {
    const auto array = output.multiArray(name);
    if (!array) {
        throw OfflineDiarizationError::processingFailed(missingMessage);
    }
    const auto type = array->dataType();
    if (type != platform::MultiArrayDataType::float32 && type != platform::MultiArrayDataType::float16) {
        throw OfflineDiarizationError::processingFailed(
            fmt::format("{} output \"{}\" is not a float32 or float16 array", model, name));
    }
    // Keeps both read paths below within the array's elements. A larger array is accepted and its
    // tail ignored.
    if (array->count() < count) {
        throw OfflineDiarizationError::processingFailed(fmt::format(
            "{} output \"{}\" holds {} values, expected at least {}", model, name, array->count(), count));
    }
    std::vector<float> values(count);
    // An array may have padding between rows. With shape 2x3 the dense strides are 3 and 1; with
    // strides 4 and 1 the fourth value sits at offset 4, and a flat copy would take a padding
    // value instead.
    const bool dense = array->strides() == platform::MultiArrayLayout::denseStrides(array->shape());
    if (dense && type == platform::MultiArrayDataType::float32) {
        platform::copyFloats(array->data<float>(), values.data(), count);
        return values;
    }
    // Takes float16 arrays and padded float32 arrays, where the index counts logical elements and
    // not memory offsets.
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = static_cast<float>(array->number(i));
    }
    return values;
}

} // namespace sonqua
