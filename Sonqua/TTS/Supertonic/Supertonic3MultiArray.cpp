/*
 * Checks that a shape and a flat list of values agree before handing both to the shared array
 * helpers, and reads arrays back as floats. The check runs while the arguments are being
 * evaluated, so nothing is allocated for a shape that does not fit.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3MultiArray.h"

#include <limits>
#include <string>

#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua::Supertonic3MultiArray {

namespace {

// The shape as the runtime takes it, once its element count is known to equal `values`; a negative
// dimension or a product past the integer range matches no count.
std::vector<std::size_t> checkedShape(const char* stage, const std::vector<std::int64_t>& shape,
                                      std::size_t values) {
    // Starting at 1 makes an empty shape expect exactly one value.
    std::uint64_t count = 1;
    bool representable = true;
    for (std::int64_t dimension : shape) {
        // Dividing the maximum first detects an overflow before the product could wrap round to a
        // count that happens to match. The test for dimension > 0 also keeps a zero out of the
        // divisor; a shape such as [2, 0] expects no values.
        if (dimension < 0 || (dimension > 0 && count > std::numeric_limits<std::uint64_t>::max() /
                                                           static_cast<std::uint64_t>(dimension))) {
            representable = false;
            break;
        }
        count *= static_cast<std::uint64_t>(dimension);
    }
    if (!representable || count != values) {
        // An unusable shape has no count to report, so the message shows "?" beside the shape.
        const std::string expected = representable ? std::to_string(count) : std::string("?");
        throw Supertonic3Error::invalidTensorShapeError(
            stage, expected + " (shape " + Supertonic3Error::listText(shape) + ")", std::to_string(values));
    }
    // No dimension is negative at this point, so the conversion to unsigned keeps each value.
    return {shape.begin(), shape.end()};
}

} // namespace

std::shared_ptr<platform::MultiArray> makeFloat32(std::span<const float> values,
                                                  const std::vector<std::int64_t>& shape) {
    return MultiArrayFloats::makeFloat32(checkedShape("makeFloat32", shape, values.size()), values);
}

std::shared_ptr<platform::MultiArray> makeInt32(std::span<const std::int32_t> values,
                                                const std::vector<std::int64_t>& shape) {
    return MultiArrayFloats::makeInt32(checkedShape("makeInt32", shape, values.size()), values);
}

std::vector<float> extractFloats(const platform::MultiArray& array) {
    return MultiArrayFloats::readFloats(array);
}

} // namespace sonqua::Supertonic3MultiArray
