/*
 * Maps the two encoder precisions to their names and back by searching one fixed list.
 */
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"

#include <array>

namespace sonqua {

namespace {

constexpr std::array<UnifiedEncoderPrecision, 2> precisionCases{UnifiedEncoderPrecision::int8,
                                                                UnifiedEncoderPrecision::fp16};

} // namespace

std::optional<UnifiedEncoderPrecision> UnifiedEncoderPrecision::fromRawValue(std::string_view rawValue) {
    for (UnifiedEncoderPrecision candidate : precisionCases) {
        if (candidate.rawValue() == rawValue) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::span<const UnifiedEncoderPrecision> UnifiedEncoderPrecision::allCases() {
    // The span refers to a constant with static storage, so it stays valid for the whole program.
    return precisionCases;
}

std::string_view UnifiedEncoderPrecision::rawValue() const {
    // Every value but int8 reads as "fp16", so a new Case needs a branch here and an entry in
    // precisionCases.
    return value_ == Case::int8 ? "int8" : "fp16";
}

} // namespace sonqua
