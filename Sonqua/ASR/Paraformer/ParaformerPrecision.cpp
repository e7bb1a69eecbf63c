/*
 * Translates a Paraformer weight variant to and from its raw string, and to its encoder and
 * decoder names, through two constant tables. The enum value itself is the row index, so the rows
 * must keep the order of the cases, with fp16 at 0 and int8 at 1.
 */
#include "Sonqua/ASR/Paraformer/ParaformerPrecision.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

struct PrecisionNames {
    std::string_view encoder;
    std::string_view decoder;
};

// Both indexed by case.
constexpr std::array<std::pair<ParaformerPrecision::Case, std::string_view>, 2> paraformerPrecisionRawValues{{
    {ParaformerPrecision::Case::fp16, "fp16"},
    {ParaformerPrecision::Case::int8, "int8"},
}};
// A new case needs a row here and one in the table above, or the unchecked indexing below reads
// past the end.
constexpr std::array<PrecisionNames, 2> paraformerPrecisionModels{{
    {"ParaformerEncoder", "ParaformerDecoder"},
    {"ParaformerEncoder_int8", "ParaformerDecoder_int8"},
}};

} // namespace

std::optional<ParaformerPrecision> ParaformerPrecision::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<ParaformerPrecision>(paraformerPrecisionRawValues, rawValue);
}

std::string_view ParaformerPrecision::rawValue() const {
    return paraformerPrecisionRawValues[static_cast<std::size_t>(value_)].second;
}

std::string_view ParaformerPrecision::encoderModelName() const {
    return paraformerPrecisionModels[static_cast<std::size_t>(value_)].encoder;
}

std::string_view ParaformerPrecision::decoderModelName() const {
    return paraformerPrecisionModels[static_cast<std::size_t>(value_)].decoder;
}

} // namespace sonqua
