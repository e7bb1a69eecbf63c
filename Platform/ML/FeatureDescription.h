#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/MultiArrayDataType.h"

namespace platform {

// Allowed sizes of one dimension; no upper bound means unbounded.
struct SizeRange {
    std::size_t lowerBound = 0;
    std::optional<std::size_t> upperBound;

    friend bool operator==(const SizeRange&, const SizeRange&) = default;
};

// Which shapes besides the default one a multi-array feature accepts.
struct MultiArrayShapeConstraint {
    enum class Type { unspecified, enumerated, range };

    Type type = Type::unspecified;
    // Type enumerated: the accepted shapes.
    std::vector<std::vector<std::size_t>> enumeratedShapes;
    // Type range: one range per dimension.
    std::vector<SizeRange> sizeRangeForDimension;

    friend bool operator==(const MultiArrayShapeConstraint&, const MultiArrayShapeConstraint&) = default;
};

struct MultiArrayConstraint {
    // The default shape; a 0 marks a size that is not fixed, an empty shape fixes nothing.
    std::vector<std::size_t> shape;
    MultiArrayDataType dataType = MultiArrayDataType::float32;
    MultiArrayShapeConstraint shapeConstraint;

    // Whether an array of this shape satisfies the constraint.
    bool accepts(std::span<const std::size_t> candidate) const;

    friend bool operator==(const MultiArrayConstraint&, const MultiArrayConstraint&) = default;
};

// A state buffer's fixed shape and element type.
struct StateConstraint {
    std::vector<std::size_t> bufferShape;
    MultiArrayDataType dataType = MultiArrayDataType::float16;

    friend bool operator==(const StateConstraint&, const StateConstraint&) = default;
};

// One input, output or state of a model.
struct FeatureDescription {
    std::string name;
    FeatureType type = FeatureType::multiArray;
    // Present for multi-array features.
    std::optional<MultiArrayConstraint> multiArrayConstraint;
    // Present for states.
    std::optional<StateConstraint> stateConstraint;

    friend bool operator==(const FeatureDescription&, const FeatureDescription&) = default;
};

// Puts the multi-array feature `name` of `type` and `shape` into `table` (a description's inputs or
// outputs), in place of any feature of that name.
void describeMultiArray(std::map<std::string, FeatureDescription>& table, std::string_view name,
                        MultiArrayDataType type, std::vector<std::size_t> shape);

} // namespace platform
