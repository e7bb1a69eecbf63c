#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/ML/MultiArrayDataType.h"

namespace platform::onnx {

// Element types of tensors, by ONNX's codes (those of the graph file and of the runtime).
enum class ElementType : int {
    undefined = 0,
    float32 = 1,
    uint8 = 2,
    int8 = 3,
    uint16 = 4,
    int16 = 5,
    int32 = 6,
    int64 = 7,
    string = 8,
    boolean = 9,
    float16 = 10,
    float64 = 11,
};

// The graph element types the back end exchanges, and how they meet the runtime's arrays: floats of
// any width stand for floats, int32 arrays for int32 or int64 tensors, cast at the boundary.

// "float16", "float32", "float64", "int32", "int64"; nothing for a type the back end does not exchange.
std::optional<ElementType> elementTypeFromName(std::string_view name);
// The name above, or "type <code>" for any other.
std::string elementTypeName(ElementType type);
// Bytes per element of an exchanged type.
std::size_t elementSize(ElementType type);
// Whether arrays of `arrayType` can stand for tensors of `graphType`.
bool exchangeable(MultiArrayDataType arrayType, ElementType graphType);
// The graph type an array type maps onto without a cast.
ElementType sameElementType(MultiArrayDataType arrayType);

} // namespace platform::onnx
