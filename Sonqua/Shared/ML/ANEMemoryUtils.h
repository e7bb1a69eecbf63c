#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua::ANEMemoryUtils {

// Every buffer allocated here is aligned to this many bytes, and allocations come in
// multiples of it (at least one).
inline constexpr std::size_t aneAlignment = 64;
// The innermost dimension's row length is padded to a multiple of this many elements where rows are tiled.
inline constexpr std::size_t aneTileSize = 16;

// How the rows of the arrays allocated here are laid out: in the Neural Engine's tiles (padded to
// aneTileSize) or dense.
enum class RowLayout { tiled, dense };
// The one place that knows the platform: the Mac's models read tiled rows; ONNX Runtime, which runs every
// model elsewhere, takes dense tensors only, and a tiled array would be copied on every prediction.
#if defined(__APPLE__)
inline constexpr RowLayout platformRowLayout = RowLayout::tiled;
#else
inline constexpr RowLayout platformRowLayout = RowLayout::dense;
#endif

class ANEMemoryError : public platform::Error {
public:
    enum class Case { allocationFailed, invalidShape, unsupportedDataType };
    using enum Case;

    ANEMemoryError(Case errorCase);

    Case errorCase() const { return case_; }
    friend bool operator==(const ANEMemoryError& a, const ANEMemoryError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

// An array over fresh 64-byte-aligned storage with the rows of `layout` (the padded layout of
// calculateOptimalStrides when tiled); the storage is zeroed when `zeroClear` is set.
std::shared_ptr<platform::MultiArray> createAlignedArray(const std::vector<std::size_t>& shape,
                                                         platform::MultiArrayDataType dataType,
                                                         bool zeroClear,
                                                         RowLayout layout = platformRowLayout);
// Row-major strides with the row length (the last dimension) rounded up to a multiple of
// aneTileSize: [2, 3, 20] gives [96, 32, 1]. Throws invalidShape when the sizes overflow.
std::vector<std::size_t> calculateOptimalStrides(std::span<const std::size_t> shape);
// calculateOptimalStrides when tiled, else row-major strides without padding.
std::vector<std::size_t> rowStrides(std::span<const std::size_t> shape, RowLayout layout = platformRowLayout);
std::size_t getElementSize(platform::MultiArrayDataType dataType);
// An array over `source`'s memory from element `offset` on, with the given strides or the
// platform's layout (rowStrides). The view keeps the source's storage alive. Throws invalidShape when it
// would reach past the end of the source.
std::shared_ptr<platform::MultiArray>
createZeroCopyView(const platform::MultiArray& source, std::size_t offset, std::vector<std::size_t> shape,
                   std::optional<std::vector<std::size_t>> strides = {});
// Copies between two arrays of one shape and element type whose innermost stride is 1:
// one block when the strides agree, else row by row (destination padding untouched).
// Other inputs throw invalidShape (or unsupportedDataType for differing element types).
void strideAwareCopy(const platform::MultiArray& source, platform::MultiArray& destination);
// A float16 array of the source's shape in the platform's layout whose every element is the
// half (nearest, ties to even) of the source element with the same index. Throws
// unsupportedDataType for a source that is not float32.
std::shared_ptr<platform::MultiArray> convertToFloat16(const platform::MultiArray& source);

} // namespace sonqua::ANEMemoryUtils
