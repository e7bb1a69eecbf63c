/*
 * Maps the four element types to their names and byte sizes through one constant table. Lookups by
 * raw code or name scan the table and return nullopt when nothing matches; lookups by type go
 * through entryOf.
 */
#include "Platform/ML/MultiArrayDataType.h"

#include <array>

namespace platform {

namespace {

struct Entry {
    MultiArrayDataType type;
    std::string_view name;
    std::size_t size;
};

constexpr std::array<Entry, 4> entries{{
    {MultiArrayDataType::float16, "float16", 2},
    {MultiArrayDataType::float32, "float32", 4},
    {MultiArrayDataType::float64, "float64", 8},
    {MultiArrayDataType::int32, "int32", 4},
}};

// Must list the same types as `entries`; allCases returns a span over this static array, so the
// span never dangles.
constexpr std::array<MultiArrayDataType, 4> cases{MultiArrayDataType::float16, MultiArrayDataType::float32,
                                                  MultiArrayDataType::float64, MultiArrayDataType::int32};

const Entry& entryOf(MultiArrayDataType type) {
    for (const auto& entry : entries) {
        if (entry.type == type) {
            return entry;
        }
    }
    // Index 1 is the float32 row, so a value that matches no row reads as "float32" with 4 bytes.
    return entries[1];
}

} // namespace

std::optional<MultiArrayDataType> MultiArrayDataType::fromRawValue(std::int32_t rawValue) {
    for (const auto& entry : entries) {
        if (entry.type.rawValue() == rawValue) {
            return entry.type;
        }
    }
    return std::nullopt;
}

// The match is exact, including case: "float32" is found, "Float32" gives nullopt.
std::optional<MultiArrayDataType> MultiArrayDataType::fromName(std::string_view name) {
    for (const auto& entry : entries) {
        if (entry.name == name) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::span<const MultiArrayDataType> MultiArrayDataType::allCases() {
    return cases;
}

std::string_view MultiArrayDataType::name() const {
    return entryOf(*this).name;
}

std::size_t MultiArrayDataType::elementSize() const {
    return entryOf(*this).size;
}

} // namespace platform
