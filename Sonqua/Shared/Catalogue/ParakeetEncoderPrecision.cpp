#include "Sonqua/Shared/Catalogue/ParakeetEncoderPrecision.h"

#include <algorithm>
#include <array>

namespace sonqua {

namespace {

struct Entry {
    ParakeetEncoderPrecision::Case value;
    std::string_view rawValue;
    std::string_view encoderFileName;
};

// Ordered as the enumeration, so an entry is found by its case's index.
constexpr std::array entries{
    Entry{ParakeetEncoderPrecision::int8, "int8", "Encoder.mlmodelc"},
    Entry{ParakeetEncoderPrecision::int8V2, "int8-v2", "Encoder_v2.mlmodelc"},
    Entry{ParakeetEncoderPrecision::int4, "int4", "EncoderInt4.mlmodelc"},
};
static_assert(entries[0].value == ParakeetEncoderPrecision::int8 &&
              entries[1].value == ParakeetEncoderPrecision::int8V2 &&
              entries[2].value == ParakeetEncoderPrecision::int4);

constexpr std::array<ParakeetEncoderPrecision, 3> precisions{entries[0].value, entries[1].value,
                                                             entries[2].value};

const Entry& entry(ParakeetEncoderPrecision precision) {
    return entries[static_cast<std::size_t>(precision.value())];
}

} // namespace

std::optional<ParakeetEncoderPrecision> ParakeetEncoderPrecision::fromRawValue(std::string_view rawValue) {
    const auto found = std::ranges::find(entries, rawValue, &Entry::rawValue);
    if (found == entries.end())
        return std::nullopt;
    return ParakeetEncoderPrecision(found->value);
}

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
