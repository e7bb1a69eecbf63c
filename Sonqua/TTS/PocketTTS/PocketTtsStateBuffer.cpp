/*
 * Copies raw 16-bit half-precision patterns between a flat vector and a model state buffer,
 * converting nothing. Both directions check the element type first, then use one memcpy when the
 * strides leave no gaps. Otherwise they walk the strides, pairing a running index into the vector
 * with an offset into the buffer. A gapped layout that is not four-dimensional is refused before
 * any element is copied.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsStateBuffer.h"

#include <cstring>

#include "Sonqua/TTS/PocketTTS/PocketTtsStateError.h"

namespace sonqua::pocket_tts_state_buffer {

namespace {

using platform::MultiArray;

void validate(const MultiArray& buffer, std::size_t expectedCount, const std::string& name) {
    if (buffer.dataType() != platform::MultiArrayDataType::float16) {
        throw PocketTtsStateError::unsupportedStateLayoutError(name);
    }
    if (buffer.count() != expectedCount) {
        throw PocketTtsStateError::stateBufferMismatchError(name, expectedCount, buffer.count());
    }
}

bool isContiguous(const MultiArray& buffer) {
    const std::vector<std::size_t>& shape = buffer.shape();
    const std::vector<std::size_t>& strides = buffer.strides();
    if (shape.size() != strides.size()) {
        return false;
    }
    std::size_t expected = 1;
    // Goes from the innermost dimension outwards, where each stride must equal the product of the
    // sizes inside it. Shape {2, 3} passes with strides {3, 1} but not with {4, 1}, which leaves
    // one unused value after each row.
    for (std::size_t dimension = shape.size(); dimension > 0; --dimension) {
        if (strides[dimension - 1] != expected) {
            return false;
        }
        expected *= shape[dimension - 1];
    }
    return true;
}

// Calls `visit` with each element's offset from the data pointer, in row-major order of the shape.
template <typename Visit> void forEachOffset(const MultiArray& buffer, const std::string& name, Visit visit) {
    const std::vector<std::size_t>& shape = buffer.shape();
    const std::vector<std::size_t>& strides = buffer.strides();
    if (shape.size() != 4 || strides.size() != 4) {
        throw PocketTtsStateError::unsupportedStateLayoutError(name);
    }
    std::size_t index = 0;
    for (std::size_t a = 0; a < shape[0]; ++a) {
        for (std::size_t b = 0; b < shape[1]; ++b) {
            for (std::size_t c = 0; c < shape[2]; ++c) {
                for (std::size_t d = 0; d < shape[3]; ++d) {
                    // The index counts elements without gaps while the offset includes them. With
                    // shape {1, 1, 2, 3} and strides {8, 8, 4, 1}, element (0, 0, 1, 0) has index
                    // 3 and offset 4.
                    visit(index++, a * strides[0] + b * strides[1] + c * strides[2] + d * strides[3]);
                }
            }
        }
    }
}

} // namespace

void write(MultiArray& buffer, const std::vector<std::uint16_t>& values, const std::string& name) {
    validate(buffer, values.size(), name);
    std::uint16_t* storage = buffer.data<std::uint16_t>();
    if (isContiguous(buffer)) {
        std::memcpy(storage, values.data(), values.size() * sizeof(std::uint16_t));
        return;
    }
    forEachOffset(buffer, name,
                  [&](std::size_t index, std::size_t offset) { storage[offset] = values[index]; });
}

std::vector<std::uint16_t> read(const MultiArray& buffer, const std::string& name) {
    // The count is compared with itself, so only the element type can fail here; the result takes
    // whatever size the buffer has.
    validate(buffer, buffer.count(), name);
    const std::uint16_t* storage = buffer.data<std::uint16_t>();
    std::vector<std::uint16_t> values(buffer.count());
    if (isContiguous(buffer)) {
        std::memcpy(values.data(), storage, values.size() * sizeof(std::uint16_t));
        return values;
    }
    forEachOffset(buffer, name,
                  [&](std::size_t index, std::size_t offset) { values[index] = storage[offset]; });
    return values;
}

} // namespace sonqua::pocket_tts_state_buffer
