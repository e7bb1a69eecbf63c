/*
 * Keeps the encoder variants in one constant table that ties each case to its raw name and its
 * encoder bundle. Accessors index the table by the case's numeric value, while parsing searches it
 * by raw name.
 */
#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"

#include <algorithm>
#include <array>

namespace sonqua {

namespace {

struct PrecisionEntry {
    ParakeetEncoderPrecision::Case value;
    std::string_view rawValue;
    std::string_view encoderFileName;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array precisionEntries{
    PrecisionEntry{ParakeetEncoderPrecision::int8, "int8", "Encoder.mlmodelc"},
    PrecisionEntry{ParakeetEncoderPrecision::int8V2, "int8-v2", "Encoder_v2.mlmodelc"},
    PrecisionEntry{ParakeetEncoderPrecision::int4, "int4", "EncoderInt4.mlmodelc"},
};
// Indexing is only right while row order matches the enumeration; a swapped row would silently
// load another variant's encoder, so it stops the build here instead.
static_assert(precisionEntries[0].value == ParakeetEncoderPrecision::int8 &&
              precisionEntries[1].value == ParakeetEncoderPrecision::int8V2 &&
              precisionEntries[2].value == ParakeetEncoderPrecision::int4);

constexpr std::array<ParakeetEncoderPrecision, 3> precisions{
    precisionEntries[0].value, precisionEntries[1].value, precisionEntries[2].value};

// There is no bounds check: the value must be one of the enumeration's named cases.
const PrecisionEntry& entry(ParakeetEncoderPrecision precision) {
    return precisionEntries[static_cast<std::size_t>(precision.value())];
}

} // namespace

std::optional<ParakeetEncoderPrecision> ParakeetEncoderPrecision::fromRawValue(std::string_view rawValue) {
    // The match is exact and case-sensitive, over the whole string.
    const auto found = std::ranges::find(precisionEntries, rawValue, &PrecisionEntry::rawValue);
    if (found == precisionEntries.end()) {
        return std::nullopt;
    }
    return ParakeetEncoderPrecision(found->value);
}

// The span views a static constant, so it stays valid after the call.
std::span<const ParakeetEncoderPrecision> ParakeetEncoderPrecision::allCases() {
    return precisions;
}

std::string_view ParakeetEncoderPrecision::rawValue() const {
    return entry(*this).rawValue;
}

std::string_view ParakeetEncoderPrecision::encoderFileName() const {
    return entry(*this).encoderFileName;
}

} // namespace sonqua
