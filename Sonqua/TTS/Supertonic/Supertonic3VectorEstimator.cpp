/*
 * Converts quantization levels to and from their names and builds a variant's download name from
 * them. Parsing, listing and naming read one table, so they agree as long as it has an entry for
 * each level.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3VectorEstimator.h"

#include <array>
#include <utility>

namespace sonqua {

namespace {

// The order here is the order of allCases(). A level without an entry would have an empty
// rawValue(), leaving a download name of just "dyn-" or "ane-".
constexpr std::array<std::pair<Supertonic3Quantization::Case, std::string_view>, 3> quantizationNames{{
    {Supertonic3Quantization::int8, "int8"},
    {Supertonic3Quantization::int6, "int6"},
    {Supertonic3Quantization::int4, "int4"},
}};

} // namespace

std::optional<Supertonic3Quantization> Supertonic3Quantization::fromRawValue(std::string_view rawValue) {
    for (const auto& [value, name] : quantizationNames) {
        if (name == rawValue) {
            return Supertonic3Quantization(value);
        }
    }
    return std::nullopt;
}

std::vector<Supertonic3Quantization> Supertonic3Quantization::allCases() {
    std::vector<Supertonic3Quantization> cases;
    for (const auto& entry : quantizationNames) {
        cases.emplace_back(entry.first);
    }
    return cases;
}

std::string_view Supertonic3Quantization::rawValue() const {
    for (const auto& [value, name] : quantizationNames) {
        if (value == value_) {
            return name;
        }
    }
    return {};
}

std::optional<Supertonic3Quantization> Supertonic3VectorEstimator::quantization() const {
    // This kind is built with int8 only to fill the field, so the stored value is not reported as
    // its precision.
    if (kind_ == Kind::fp16Dynamic) {
        return std::nullopt;
    }
    return quantization_;
}

std::optional<std::string> Supertonic3VectorEstimator::downloadVariant() const {
    switch (kind_) {
    case Kind::dynamic:
        return "dyn-" + std::string(quantization_.rawValue());
    case Kind::aneBucketed:
        return "ane-" + std::string(quantization_.rawValue());
    case Kind::fp16Dynamic:
        break;
    }
    return std::nullopt;
}

} // namespace sonqua
