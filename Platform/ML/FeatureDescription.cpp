/*
 * Decides whether an array's shape meets a feature's constraint, and adds multi-array features to
 * a description table. The constraint's type picks the rule: a list of shapes, a range per
 * dimension, or the default shape.
 */
#include "Platform/ML/FeatureDescription.h"

#include <algorithm>
#include <utility>

namespace platform {

bool MultiArrayConstraint::accepts(std::span<const std::size_t> candidate) const {
    switch (shapeConstraint.type) {
    case MultiArrayShapeConstraint::Type::enumerated:
        // The default shape is not consulted here, so it passes only if it is listed too; an empty
        // list accepts nothing.
        return std::any_of(shapeConstraint.enumeratedShapes.begin(), shapeConstraint.enumeratedShapes.end(),
                           [&](const auto& allowed) { return std::ranges::equal(allowed, candidate); });
    case MultiArrayShapeConstraint::Type::range: {
        const auto& ranges = shapeConstraint.sizeRangeForDimension;
        if (ranges.size() != candidate.size()) {
            return false;
        }
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            // Both bounds are inclusive: a range of 1 to 4 accepts 4 and refuses 5.
            if (candidate[i] < ranges[i].lowerBound ||
                (ranges[i].upperBound && candidate[i] > *ranges[i].upperBound)) {
                return false;
            }
        }
        return true;
    }
    case MultiArrayShapeConstraint::Type::unspecified:
        break;
    }
    if (shape.empty()) {
        return true;
    }
    if (shape.size() != candidate.size()) {
        return false;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A 0 matches any size: {1, 0, 80} accepts {1, 37, 80} but not {1, 37, 64}.
        if (shape[i] != 0 && shape[i] != candidate[i]) {
            return false;
        }
    }
    return true;
}

void describeMultiArray(std::map<std::string, FeatureDescription>& table, std::string_view name,
                        MultiArrayDataType type, std::vector<std::size_t> shape) {
    FeatureDescription feature;
    feature.name = std::string(name);
    feature.type = FeatureType::multiArray;
    // The empty last member leaves the shape constraint unspecified, so `shape` alone decides.
    feature.multiArrayConstraint = MultiArrayConstraint{std::move(shape), type, {}};
    table.insert_or_assign(std::string(name), std::move(feature));
}

} // namespace platform
