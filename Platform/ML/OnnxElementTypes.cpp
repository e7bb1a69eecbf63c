/*
 * Keeps one table of the element types the back end exchanges and answers from it for name and
 * size. Lookups by name and by type scan the same rows, so both directions agree. The rules
 * pairing array types with graph types are written out separately and have to be extended along
 * with the table.
 */
#include "Platform/ML/OnnxElementTypes.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace platform::onnx {

namespace {

struct Exchanged {
    ElementType type;
    std::string_view name;
    std::size_t size;
};

constexpr std::array<Exchanged, 5> exchangedTypes{{
    {ElementType::float16, "float16", 2},
    {ElementType::float32, "float32", 4},
    {ElementType::float64, "float64", 8},
    {ElementType::int32, "int32", 4},
    {ElementType::int64, "int64", 8},
}};

// Points into the constant table, so the result stays valid for the whole run; null means the type
// is not exchanged.
const Exchanged* find(ElementType type) {
    for (const auto& entry : exchangedTypes) {
        if (entry.type == type) {
            return &entry;
        }
    }
    return nullptr;
}

bool isFloat(ElementType type) {
    return type == ElementType::float16 || type == ElementType::float32 || type == ElementType::float64;
}

} // namespace

std::optional<ElementType> elementTypeFromName(std::string_view name) {
    for (const auto& entry : exchangedTypes) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::string elementTypeName(ElementType type) {
    const Exchanged* entry = find(type);
    return entry != nullptr ? std::string(entry->name) : fmt::format("type {}", static_cast<int>(type));
}

std::size_t elementSize(ElementType type) {
    const Exchanged* entry = find(type);
    // Size 0 marks a type outside the table, so rule it out before dividing by the result.
    return entry != nullptr ? entry->size : 0;
}

ElementType sameElementType(MultiArrayDataType arrayType) {
    switch (arrayType.value()) {
    case MultiArrayDataType::float16:
        return ElementType::float16;
    case MultiArrayDataType::float32:
        return ElementType::float32;
    case MultiArrayDataType::float64:
        return ElementType::float64;
    case MultiArrayDataType::int32:
        return ElementType::int32;
    }
    return ElementType::undefined;
}

// Width does not matter between floats, but kind does: float16 arrays can stand for float64
// tensors, int32 arrays cannot stand for float32 ones.
bool exchangeable(MultiArrayDataType arrayType, ElementType graphType) {
    if (arrayType == MultiArrayDataType::int32) {
        return graphType == ElementType::int32 || graphType == ElementType::int64;
    }
    return isFloat(graphType);
}

} // namespace platform::onnx
