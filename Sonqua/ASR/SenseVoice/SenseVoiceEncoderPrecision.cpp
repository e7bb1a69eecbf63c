/*
 * Translates a SenseVoice encoder variant to and from its raw string, and to its model name and
 * compute units, by table lookup. The enum value is the row index, so the cases and the rows of
 * both tables have to change together.
 */
#include "Sonqua/ASR/SenseVoice/SenseVoiceEncoderPrecision.h"

#include <array>
#include <utility>

#include "Platform/Foundation/RawValues.h"

namespace sonqua {

namespace {

struct EncoderVariant {
    std::string_view modelName;
    platform::ComputeUnits computeUnits;
};

// Both indexed by case.
constexpr std::array<std::pair<SenseVoiceEncoderPrecision::Case, std::string_view>, 3>
    senseVoicePrecisionRawValues{{
        {SenseVoiceEncoderPrecision::Case::fp16, "fp16"},
        {SenseVoiceEncoderPrecision::Case::int8, "int8"},
        {SenseVoiceEncoderPrecision::Case::fp32, "fp32"},
    }};
// The fp32 encoder may run on all compute units, the other two on the CPU and Neural Engine only.
// Name and units share a row so that a variant cannot be paired with another's units.
constexpr std::array<EncoderVariant, 3> senseVoiceEncoderVariants{{
    {"SenseVoiceSmall", platform::ComputeUnits::cpuAndNeuralEngine},
    {"SenseVoiceSmall_int8", platform::ComputeUnits::cpuAndNeuralEngine},
    {"SenseVoiceSmall_fp32", platform::ComputeUnits::all},
}};

} // namespace

// Searches the same table that rawValue reads, so the two directions agree.
std::optional<SenseVoiceEncoderPrecision>
SenseVoiceEncoderPrecision::fromRawValue(std::string_view rawValue) {
    return platform::raw_values::lookUp<SenseVoiceEncoderPrecision>(senseVoicePrecisionRawValues, rawValue);
}

std::string_view SenseVoiceEncoderPrecision::rawValue() const {
    return senseVoicePrecisionRawValues[static_cast<std::size_t>(value_)].second;
}

std::string_view SenseVoiceEncoderPrecision::encoderModelName() const {
    return senseVoiceEncoderVariants[static_cast<std::size_t>(value_)].modelName;
}

platform::ComputeUnits SenseVoiceEncoderPrecision::encoderComputeUnits() const {
    return senseVoiceEncoderVariants[static_cast<std::size_t>(value_)].computeUnits;
}

} // namespace sonqua
