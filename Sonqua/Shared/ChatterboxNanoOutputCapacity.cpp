/*
 * Derives each fixed size of the two output lengths from the flow token count, so the mel frames
 * and the token budget follow when that count changes.
 */
#include "Sonqua/Shared/ChatterboxNanoOutputCapacity.h"

#include <algorithm>
#include <array>

namespace sonqua {

namespace {

constexpr int silenceTokens = 3;
constexpr std::array<ChatterboxNanoOutputCapacity, 2> cases{ChatterboxNanoOutputCapacity::standard,
                                                            ChatterboxNanoOutputCapacity::extended};

} // namespace

std::optional<ChatterboxNanoOutputCapacity>
ChatterboxNanoOutputCapacity::fromRawValue(std::string_view rawValue) {
    // Compares with rawValue() itself, so parsing and printing can't drift apart.
    for (const ChatterboxNanoOutputCapacity capacity : cases) {
        if (capacity.rawValue() == rawValue) {
            return capacity;
        }
    }
    return std::nullopt;
}

std::span<const ChatterboxNanoOutputCapacity> ChatterboxNanoOutputCapacity::allCases() {
    return cases;
}

std::string_view ChatterboxNanoOutputCapacity::rawValue() const {
    return value_ == extended ? "extended" : "standard";
}

int ChatterboxNanoOutputCapacity::flowTokenBucket() const {
    return value_ == extended ? 1000 : 500;
}

int ChatterboxNanoOutputCapacity::melFrameBucket() const {
    return 2 * flowTokenBucket();
}

int ChatterboxNanoOutputCapacity::generationBudget(int promptTokens) const {
    // Prompt, silence and new speech share one bucket: with 150 prompt tokens, standard leaves 500
    // - 150 - 3 = 347. At 498 the difference is -1, which is raised to 0.
    return std::max(0, flowTokenBucket() - promptTokens - silenceTokens);
}

} // namespace sonqua
