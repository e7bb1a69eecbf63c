/*
 * Validates a model output's element type and layout in one test, then copies the requested rows
 * into a tightly packed buffer.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsOutputRows.h"

#include <algorithm>

#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"

namespace sonqua {

void copyLuxTtsOutputRows(const platform::MultiArray& output, float* destination, std::size_t rowCount,
                          std::size_t rowLength, const std::string& stage) {
    const auto& shape = output.shape();
    const auto& strides = output.strides();
    const std::size_t rank = shape.size();
    // The rank test must precede the index arithmetic: for rank 0 or 1 the unsigned rank - 2 would
    // wrap, and && stops before it is used.
    const bool fits = output.dataType() == platform::MultiArrayDataType::float32 && rank >= 2 &&
                      strides[rank - 1] == 1 && shape[rank - 1] >= rowLength && shape[rank - 2] >= rowCount;
    if (!fits) {
        throw LuxTtsError::inferenceFailed(
            stage, "unexpected output layout: shape " + platform::MultiArrayLayout::text(shape) +
                       " strides " + platform::MultiArrayLayout::text(strides) + " dtype " +
                       std::to_string(output.dataType().rawValue()) + " for " + std::to_string(rowCount) +
                       "\u00d7" + std::to_string(rowLength) + " read");
    }
    // Rows inside the shape lie inside the array's storage: the runtime checks every layout against it.
    const float* source = output.data<float>();
    // With a row stride of 128 and a rowLength of 100, row 2 is read from offset 256 and written
    // at offset 200, skipping 28 padding values per row.
    const std::size_t rowStride = strides[rank - 2];
    for (std::size_t row = 0; row < rowCount; ++row) {
        std::copy_n(source + row * rowStride, rowLength, destination + row * rowLength);
    }
}

} // namespace sonqua
